#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

// Scratch buffer that receives the escaped payload of the request being built.
struct SendBuffer {
    static constexpr std::size_t Size = 50;
    static constexpr std::size_t MaxEscaped = 49;
    std::array<std::uint8_t, Size> bytes{};
};

class FrameTooLongError : public std::runtime_error {
public:
    FrameTooLongError();
};

// Escapes the payload into SendBuf; returns the escaped length, or nothing when it would pass 49 bytes.
std::optional<std::size_t> EscapeData(std::span<const std::uint8_t> payload, SendBuffer &SendBuf);

// The whole request frame STX LEN CMD payload CHK ETX, stuffed. Throws FrameTooLongError when the
// payload cannot be escaped within SendBuf; nothing is built then.
std::vector<std::uint8_t> BuildFrame(std::uint8_t cmd, std::span<const std::uint8_t> payload, SendBuffer &SendBuf);
