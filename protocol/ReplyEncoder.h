#pragma once

#include "protocol/Frame.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Whether a reply carries its true checksum; a spoiled one lets a test board send a damaged reply on purpose.
enum class ReplyChecksum { Correct, Spoiled };

// The board's reply frame STX LEN CMD status payload CHK ETX, with LEN, status, payload and CHK stuffed.
// Throws std::length_error for a payload longer than MaxReplyPayload.
std::vector<std::uint8_t> BuildReply(std::uint8_t cmd, std::uint8_t status, std::span<const std::uint8_t> payload,
                                     ReplyChecksum checksum = ReplyChecksum::Correct);
