#include "ndef/TlvArea.h"

#include "ndef/NdefError.h"

#include <algorithm>

namespace Tlv {
Bytes Header(std::uint8_t type, std::size_t length) {
    if (length <= MaxShortLength)
        return {type, static_cast<std::uint8_t>(length)};
    return {type, LongLength, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

Walk WalkArea(ByteView known, std::size_t areaStart, std::size_t areaEnd) {
    const auto needing = [&](std::size_t count) { return Walk{.needed = std::min(count, areaEnd)}; };
    std::size_t at = areaStart;
    std::size_t afterLast = areaStart;
    while (at < areaEnd) {
        if (at >= known.size())
            return needing(at + 1);
        const std::uint8_t type = known[at];
        if (type == Null) {
            ++at;
            continue;
        }
        if (type == Terminator)
            return {.terminator = at};
        const bool longLength = at + 1 < known.size() && known[at + 1] == LongLength;
        const std::size_t headerSize = longLength ? 4 : 2;
        if (at + headerSize > areaEnd)
            throw NdefError(at, NdefProblem::TlvCutShort, {HexByte(type), std::to_string(areaEnd)});
        if (at + headerSize > known.size())
            return needing(at + headerSize);
        const std::size_t length = longLength ? std::size_t{known[at + 2]} << 8 | known[at + 3] : known[at + 1];
        if (longLength && length > MaxLength)
            throw NdefError(at + 1, NdefProblem::TlvReservedLength, {HexByte(type)});
        const std::size_t valueOffset = at + headerSize;
        if (valueOffset + length > areaEnd)
            throw NdefError(at + 1, NdefProblem::TlvPastMemory,
                            {HexByte(type), std::to_string(length), std::to_string(areaEnd - valueOffset)});
        if (type == NdefMessage) {
            if (valueOffset + length > known.size())
                return needing(valueOffset + length);
            return {.ndef = Block{type, at, valueOffset, length}};
        }
        at = afterLast = valueOffset + length; // proprietary data, or a block this reader does not know: skipped
    }
    return {.afterLast = afterLast};
}
} // namespace Tlv
