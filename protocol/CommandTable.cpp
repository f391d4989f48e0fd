#include "protocol/CommandTable.h"

#include "protocol/HexBytes.h"

#include <algorithm>

namespace CommandTable {
namespace Rule {
std::optional<std::size_t> Varies(Payload) {
    return std::nullopt;
}

std::optional<std::size_t> Empty(Payload) {
    return 0;
}

std::optional<std::size_t> CardBlock(Payload) {
    return Card14443::BlockSize;
}

std::optional<std::size_t> TagBlocks(Payload request) {
    if (request.size() != TagBlocksRead::Size)
        return std::nullopt;
    return ReplyLayout::TagBlocksSkipped + TagBlocksRead::From(request).count * Tag15693::BlockSize;
}
} // namespace Rule

const Entry *Find(std::uint8_t code) {
    const auto *entry = std::ranges::find(Entries, code, &Entry::code);
    return entry == Entries.end() ? nullptr : entry;
}

std::string CodeText(std::uint8_t code) {
    return HexDigits(std::span(&code, 1));
}

std::optional<std::size_t> SuccessSize(std::uint8_t code, Payload request) {
    const Entry *entry = Find(code);
    return entry ? entry->successSize(request) : std::nullopt;
}
} // namespace CommandTable
