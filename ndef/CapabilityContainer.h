#pragma once

#include "ndef/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The capability container at the start of an ISO15693 tag's memory, which says that the tag holds NDEF and how
// much of it. Its magic, E1 or E2, says how the tag's blocks are addressed (E2: with two bytes, past 256 blocks);
// its byte 2 says its form. Any other value there is the 4-byte form's memory size in eighths (MLEN, up to 2040
// bytes); 00 makes it the 8-byte form, whose bytes 6 and 7 count the eighths. Either magic comes in either form.
// MLEN counts the whole memory, the container included.
struct CapabilityContainer {
    static constexpr std::uint8_t ShortMagic = 0xE1; // one-byte block addresses
    static constexpr std::uint8_t LongMagic = 0xE2;  // two-byte block addresses
    static constexpr std::size_t ShortSize = 4;
    static constexpr std::size_t LongSize = 8;
    static constexpr std::size_t FormByte = 2; // 00 for the 8-byte form, MLEN in the 4-byte one
    static constexpr std::size_t LongMlenOffset = 6;
    static constexpr std::size_t MaxShortMemory = 255 * 8;
    static constexpr std::size_t MaxLongMemory = 0xFFFF * 8;
    static constexpr std::uint8_t SupportedMajor = 1;
    static constexpr std::uint8_t AccessGranted = 0;

    // The feature bits the layouts agree on; the others are shown as bits.
    struct Feature {
        std::uint8_t bit;
        const char *name;
    };
    static const std::vector<Feature> &KnownFeatures();

    std::uint8_t magic = ShortMagic;
    std::size_t size = ShortSize; // 4 or 8
    std::uint8_t major = SupportedMajor;
    std::uint8_t minor = 0;
    std::uint8_t readAccess = AccessGranted;  // 0 always, 3 never, 1 and 2 not for public use
    std::uint8_t writeAccess = AccessGranted; // the same
    std::size_t mlen = 0;                     // the memory in units of 8 bytes
    std::uint8_t features = 0;
    Bytes bytes = {}; // as they lie on the tag, or as a format writes them

    std::size_t MemoryBytes() const { return mlen * 8; }
    // The bytes after the container that the memory size leaves for TLV blocks.
    std::size_t DataAreaBytes() const { return MemoryBytes() > size ? MemoryBytes() - size : 0; }
    // Where the memory size lies: byte 2, or bytes 6 and 7.
    std::size_t MlenOffset() const { return size == ShortSize ? FormByte : LongMlenOffset; }
    bool WritingGranted() const { return writeAccess == AccessGranted; }

    // Nothing when the bytes do not start with either magic; throws NdefError for a container that is malformed,
    // cut short or of a major version this reader does not know.
    static std::optional<CapabilityContainer> Parse(ByteView memory);
    // The container a blank tag of that many bytes gets: version 1.0, reading and writing granted, no feature
    // claimed the tag may not have; past 2040 bytes the 8-byte form, with E2.
    static CapabilityContainer ForMemory(std::size_t memoryBytes);

    std::string AccessText(std::uint8_t access) const;
    // The feature bits set, by name where known and as "bit N" otherwise.
    std::vector<std::string> FeatureNames() const;
};
