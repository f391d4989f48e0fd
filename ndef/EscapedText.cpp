#include "ndef/EscapedText.h"

#include "ndef/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>

namespace {
struct Range {
    char32_t first;
    char32_t last;
};

// Characters that move the cursor, start a terminal's command, break a line or reorder the text they stand in.
constexpr std::array EscapedRanges{
    Range{0x80, 0x9F},     // C1 controls (CSI, OSC, NEL…)
    Range{0x061C, 0x061C}, // Arabic letter mark
    Range{0x200E, 0x200F}, // left-to-right and right-to-left marks
    Range{0x2028, 0x2029}, // line and paragraph separators
    Range{0x202A, 0x202E}, // bidirectional embeddings and overrides
    Range{0x2066, 0x2069}, // bidirectional isolates
};

struct Decoded {
    char32_t code;
    std::size_t length;
};

// The character that starts at `at`, or nothing where the bytes there are not valid UTF-8 (overlong forms and
// surrogates included).
std::optional<Decoded> CharacterAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80)
        return Decoded{lead, 1};
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size())
        return std::nullopt;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return std::nullopt;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return Decoded{code, length};
}

// \uHHHH: every character escaped that way lies below U+10000.
std::string UnicodeEscape(char32_t code) {
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    return "\\u" + HexDigits(bytes);
}

std::string ControlText(char32_t code) {
    switch (code) {
    case '\\':
        return "\\\\";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return "\\x" + HexByte(static_cast<std::uint8_t>(code));
    }
}

bool IsEscaped(char32_t code) {
    for (const Range &range : EscapedRanges)
        if (code >= range.first && code <= range.last)
            return true;
    return false;
}
} // namespace

std::string EscapedText(std::string_view text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<Decoded> character = CharacterAt(text, at);
        if (!character) {
            shown += "\\x" + HexByte(static_cast<std::uint8_t>(text[at]));
            ++at;
            continue;
        }
        const char32_t code = character->code;
        if (code < 0x20 || code == 0x7F || code == '\\')
            shown += ControlText(code);
        else if (IsEscaped(code))
            shown += UnicodeEscape(code);
        else
            shown += text.substr(at, character->length);
        at += character->length;
    }
    return shown;
}
