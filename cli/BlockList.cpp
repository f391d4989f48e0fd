/*
 * Turns block numbers into report text and JSON and makes consecutive lists, each function working
 * from its arguments alone.
 */
#include "cli/BlockList.h"

#include <QStringList>

#include <numeric>

QString Ranges(const std::vector<std::size_t> &blocks) {
    QStringList parts;
    for (std::size_t i = 0; i < blocks.size();) {
        std::size_t j = i;
        // The run from i grows while the next number is one higher. 3, 4, 5, 9 gives "3-5, 9", and
        // a repeated 4, 4 gives "4, 4".
        while (j + 1 < blocks.size() && blocks[j + 1] == blocks[j] + 1)
            ++j;
        parts << (i == j ? QString::number(blocks[i]) : QStringLiteral("%1-%2").arg(blocks[i]).arg(blocks[j]));
        i = j + 1;
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

QJsonArray NumberArray(const std::vector<std::size_t> &blocks) {
    QJsonArray array;
    for (const std::size_t block : blocks)
        array.append(static_cast<int>(block));
    return array;
}

std::vector<std::size_t> BlockRun(std::size_t first, std::size_t count) {
    std::vector<std::size_t> blocks(count);
    std::iota(blocks.begin(), blocks.end(), first);
    return blocks;
}
