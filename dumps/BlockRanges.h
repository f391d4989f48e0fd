#pragma once

#include <QString>

#include <cstddef>
#include <vector>

// Block numbers, in any order, as ascending number ranges, such as "0-12, 14"; "none" when there are none.
QString BlockRanges(std::vector<std::size_t> blocks);
