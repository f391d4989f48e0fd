#pragma once

#include <QString>

#include <cstddef>
#include <vector>

// Block numbers in ascending order as number ranges, such as "0-12, 14"; "none" when there are none.
QString BlockRanges(const std::vector<std::size_t> &blocks);
