#pragma once

#include "protocol/CommandCodes.h"

#include <cstdint>
#include <utility>

// The failure statuses the virtual board answers with; 0 (Status::Ok) is success.
namespace BoardStatus {
inline constexpr std::uint8_t BadChecksum = 0x01;
inline constexpr std::uint8_t BadLength = 0x02; // the payload size does not fit the command
inline constexpr std::uint8_t UnknownCommand = 0x03;
inline constexpr std::uint8_t Refused = 0x04; // the connect tag is not the tool's
inline constexpr std::uint8_t WrongKey = 0x05;
inline constexpr std::uint8_t NoSuchBlock = 0x06;
inline constexpr std::uint8_t WrongUid = 0x07;
inline constexpr std::uint8_t ReadOnly = 0x08;
// More blocks than one reply frame carries, or than --read-limit lets the board read at once.
inline constexpr std::uint8_t ReplyTooLong = Status::TooManyBlocks;
inline constexpr std::uint8_t NoTag = 0x0A;
inline constexpr std::uint8_t NoCard = 0x0B;
inline constexpr std::uint8_t NotFourByteBlocks = 0x0C; // the tag's blocks are not the size a write carries

// What each status means, for the board's help; docs/virtual-board.md shows the same table.
inline constexpr std::pair<std::uint8_t, const char *> Meanings[] = {
    {BadChecksum, "the request's checksum is wrong"},
    {BadLength, "the payload is too short or too long for the command"},
    {UnknownCommand, "unknown command"},
    {Refused, "connect refused: not the tool's connect tag"},
    {WrongKey, "wrong key, or a key type other than 0 and 1"},
    {NoSuchBlock, "no such block: a card block past the card's last, or a tag block run that is empty or passes "
                  "the tag's last block"},
    {WrongUid, "the identifier is neither the tag's nor all zeros"},
    {ReadOnly, "block 0 of the card cannot be written"},
    {ReplyTooLong, "the blocks asked for do not fit in one reply frame, or are more than --read-limit"},
    {NoTag, "no tag in the field (an identifier of all zeros finds none either)"},
    {NoCard, "no card in the field"},
    {NotFourByteBlocks, "the tag's blocks are not 4 bytes long, the only size a write carries"},
};
} // namespace BoardStatus
