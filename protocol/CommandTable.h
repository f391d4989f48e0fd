#pragma once

#include "protocol/CommandCodes.h"
#include "protocol/CommandSet.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The board's command set, one entry a command: what the host, the trace and the virtual board know of each.
namespace CommandTable {
using Payload = std::span<const std::uint8_t>;

// The payload size of a successful reply to the request, where the command fixes it; nothing where the reply
// varies in size.
using SuccessSizeRule = std::optional<std::size_t> (*)(Payload request);

struct Entry {
    std::uint8_t code;
    std::string_view name; // as a trace of the line prints it
    std::size_t requestSize;
    SuccessSizeRule successSize;
};

namespace Rule {
std::optional<std::size_t> Varies(Payload request);
std::optional<std::size_t> Empty(Payload request);
std::optional<std::size_t> CardBlock(Payload request);
// The flags byte and the blocks the request asks for.
std::optional<std::size_t> TagBlocks(Payload request);
} // namespace Rule

// The entry of the command whose request `Request` lays out: its code and request size are the layout's.
template <typename Request> constexpr Entry EntryOf(std::string_view name, SuccessSizeRule successSize) {
    return {Request::Code, name, Request::Size, successSize};
}

// In the order of the codes.
inline constexpr std::array Entries{
    EntryOf<ConnectRequest>("connect", Rule::Varies),     EntryOf<CardSerialRead>("card serial", Rule::Varies),
    EntryOf<CardBlockRead>("card read", Rule::CardBlock), EntryOf<CardBlockWrite>("card write", Rule::Empty),
    EntryOf<TagSerialRead>("tag serial", Rule::Varies),   EntryOf<TagBlocksRead>("tag read", Rule::TagBlocks),
    EntryOf<TagBlockWrite>("tag write", Rule::Empty),     EntryOf<TagInfoRead>("tag info", Rule::Varies),
};
static_assert(std::ranges::is_sorted(Entries, {}, &Entry::code), "the command table is in the order of the codes");

// The command with the code; null for a code outside the command set.
const Entry *Find(std::uint8_t code);

// The command's code as the trace and the board's documents write it: A4.
std::string CodeText(std::uint8_t code);

// The payload size of a successful reply to the request, where the command set fixes it: a run of tag blocks
// carries the flags byte and the blocks, a card block its 16 bytes, a write nothing. Replies to the other
// requests, and to codes outside the set, vary in size.
std::optional<std::size_t> SuccessSize(std::uint8_t code, Payload request);
} // namespace CommandTable
