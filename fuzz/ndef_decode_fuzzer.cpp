// Decodes random bytes as a tag's memory (capability container, TLV blocks, NDEF records and the records' payloads)
// and as a card's application directory. Malformed input must be refused with NdefError naming an offset within the
// input, never read past it; and a walk of the TLV blocks that is given the memory a little at a time must ask
// only for bytes within the memory and end as the walk of the whole memory does. The bytes shown as text hold no
// control character once escaped.

#include "ndef/ApplicationDirectory.h"
#include "ndef/EscapedText.h"
#include "ndef/NdefError.h"
#include "ndef/RecordTypes.h"
#include "ndef/Type5Tag.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {
void Require(bool condition) {
    if (!condition)
        std::abort();
}

// The walk of the memory given from its start as far as each walk asks, as `ndef read` reads a tag.
std::optional<Type5Tag::Contents> ReadAsNeeded(ByteView memory) {
    std::size_t known = std::min<std::size_t>(memory.size(), CapabilityContainer::LongSize);
    std::optional<Type5Tag::Contents> contents = Type5Tag::Read(memory.first(known), memory.size());
    while (contents && contents->walk.needed > known) {
        Require(contents->walk.needed <= memory.size());
        known = contents->walk.needed;
        contents = Type5Tag::Read(memory.first(known), memory.size());
    }
    return contents;
}

// No C0 control, DEL or C1 control (C2 80 to C2 9F in UTF-8) is left in the text shown.
void CheckEscaped(ByteView bytes) {
    const std::string shown = EscapedText(TextOf(bytes));
    const auto control = [](char c) { return static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F; };
    Require(std::ranges::none_of(shown, control));
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
        Require(!(shown[i] == '\xC2' && static_cast<std::uint8_t>(shown[i + 1]) < 0xA0 &&
                  static_cast<std::uint8_t>(shown[i + 1]) >= 0x80));
}

void DecodeMemory(ByteView memory) {
    std::optional<Type5Tag::Found> whole;
    try {
        whole = Type5Tag::Decode(memory);
        if (whole)
            RecordTypes::DecodeAll(whole->records);
    } catch (const NdefError &error) {
        Require(error.offset <= memory.size());
    }
    try {
        const std::optional<Type5Tag::Contents> stepwise = ReadAsNeeded(memory);
        Require(stepwise.has_value() == (whole.has_value() || CapabilityContainer::Parse(memory).has_value()));
        if (stepwise && whole) {
            Require(stepwise->walk.ndef.has_value() == whole->tlv.has_value());
            if (whole->tlv)
                Require(stepwise->walk.ndef->offset == whole->tlv->offset &&
                        stepwise->walk.ndef->length == whole->tlv->length);
        }
    } catch (const NdefError &error) {
        Require(error.offset <= memory.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const ByteView memory(data, size);
    DecodeMemory(memory);
    CheckEscaped(memory);
    if (size >= ApplicationDirectory::Size) {
        try {
            ApplicationDirectory::Parse(memory.first(ApplicationDirectory::Size));
        } catch (const NdefError &) {
        }
    }
    try {
        RecordTypes::DecodeAll(NdefMessage::Parse(memory));
    } catch (const NdefError &error) {
        Require(error.offset <= size);
    }
    return 0;
}
