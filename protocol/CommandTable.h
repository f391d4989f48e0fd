#pragma once

#include "protocol/CommandCodes.h"
#include "protocol/CommandSet.h"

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

// In the order of the codes.
inline constexpr std::array Entries{
    Entry{Cmd::Connect, "connect", ConnectRequest::Size, Rule::Varies},
    Entry{Cmd::ReadSerial14443, "card serial", SerialRequestSize, Rule::Varies},
    Entry{Cmd::ReadBlock14443, "card read", CardBlockRead::Size, Rule::CardBlock},
    Entry{Cmd::WriteBlock14443, "card write", CardBlockWrite::Size, Rule::Empty},
    Entry{Cmd::ReadSerial15693, "tag serial", SerialRequestSize, Rule::Varies},
    Entry{Cmd::ReadBlocks15693, "tag read", TagBlocksRead::Size, Rule::TagBlocks},
    Entry{Cmd::WriteBlock15693, "tag write", TagBlockWrite::Size, Rule::Empty},
    Entry{Cmd::TagInfo15693, "tag info", TagInfoRead::Size, Rule::Varies},
};

// The command with the code; null for a code outside the command set.
const Entry *Find(std::uint8_t code);

// The command's code as the trace and the board's documents write it: A4.
std::string CodeText(std::uint8_t code);

// The payload size of a successful reply to the request, where the command set fixes it: a run of tag blocks
// carries the flags byte and the blocks, a card block its 16 bytes, a write nothing. Replies to the other
// requests, and to codes outside the set, vary in size.
std::optional<std::size_t> SuccessSize(std::uint8_t code, Payload request);
} // namespace CommandTable
