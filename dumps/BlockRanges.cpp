/*
 * Writes block numbers as text by sorting them, dropping duplicates and joining each run of
 * consecutive numbers into one range.
 */
#include "dumps/BlockRanges.h"

#include <QStringList>

#include <algorithm>

QString BlockRanges(std::vector<std::size_t> blocks) {
    std::ranges::sort(blocks);
    const auto [end, last] = std::ranges::unique(blocks);
    blocks.erase(end, last);
    QStringList parts;
    // Sorted blocks 0, 1, 2, 4 give "0-2" (i = 0, j = 2), then i moves to 3 and gives "4".
    for (std::size_t i = 0; i < blocks.size();) {
        std::size_t j = i;
        while (j + 1 < blocks.size() && blocks[j + 1] == blocks[j] + 1)
            ++j;
        parts << (i == j ? QString::number(blocks[i]) : QStringLiteral("%1-%2").arg(blocks[i]).arg(blocks[j]));
        i = j + 1;
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}
