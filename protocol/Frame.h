#pragma once

#include <cstddef>
#include <cstdint>

// A board frame: STX LEN CMD payload CHK ETX for a request, STX LEN CMD status payload CHK ETX for a reply.
// LEN counts the bytes between itself and ETX; every special byte after STX and before ETX, but CMD, is
// stuffed with DLE.
namespace Frame {
inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::uint8_t DLE = 0x10;

inline bool IsSpecial(std::uint8_t b) {
    return b == STX || b == ETX || b == DLE;
}

// STX, LEN and ETX around the LEN bytes.
inline constexpr std::size_t Overhead = 3;
// What LEN counts besides the payload: CMD and CHK in a request; CMD, status and CHK in a reply.
inline constexpr std::size_t RequestFields = 2;
inline constexpr std::size_t ReplyFields = 3;
// LEN is one byte.
inline constexpr std::size_t MaxLen = 255;
} // namespace Frame

// The longest payload one reply frame carries: 252 bytes.
inline constexpr std::size_t MaxReplyPayload = Frame::MaxLen - Frame::ReplyFields;
