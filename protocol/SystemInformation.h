#pragma once

#include "protocol/CommandSet.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// An ISO15693 tag's system information, the 0xA7 reply: information flags, identifier, then DSFID, AFI,
// memory size (block count - 1, block size - 1) and IC reference, each present only when its flag is set.
struct SystemInformation {
    static constexpr std::uint8_t HasDsfid = 0x01;
    static constexpr std::uint8_t HasAfi = 0x02;
    static constexpr std::uint8_t HasMemorySize = 0x04;
    static constexpr std::uint8_t HasIcReference = 0x08;

    std::uint8_t flags = 0;
    Tag15693::Uid uid{};
    std::optional<std::uint8_t> dsfid;
    std::optional<std::uint8_t> afi;
    std::optional<std::size_t> blockCount;
    std::optional<std::size_t> blockSize;
    std::optional<std::uint8_t> icReference;

    std::vector<std::uint8_t> Encode() const;
    // Nothing when the bytes do not follow the layout: too short or too long for what the flags announce.
    static std::optional<SystemInformation> Parse(std::span<const std::uint8_t> bytes);
};
