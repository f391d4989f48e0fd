#pragma once

#include <QJsonArray>
#include <QString>

#include <cstddef>
#include <vector>

// Lists of block numbers as reports show them.

// The number ranges of an ascending list, such as "0-12, 14"; "none" for an empty one.
QString Ranges(const std::vector<std::size_t> &blocks);

// The numbers as a JSON array.
QJsonArray NumberArray(const std::vector<std::size_t> &blocks);

// The numbers first .. first + count - 1.
std::vector<std::size_t> BlockRun(std::size_t first, std::size_t count);
