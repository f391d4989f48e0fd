#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Everything the layouts find wrong in bytes read from a tag or card. Each kind's text says it in English, with %1,
// %2… standing for the details an error carries, in order; the window says each kind in its own language from the
// same list.
enum class NdefProblem {
    DirectoryCutShort,
    DirectoryCheckByte,
    ContainerCutShort,
    ContainerVersion,
    ContainerNoRoom,
    ContainerPastMemory,
    TlvCutShort,
    TlvReservedLength,
    TlvPastMemory,
    EndsBeforeHeader,
    EndsBeforeTypeLength,
    EndsBeforePayloadLength,
    EndsBeforeIdLength,
    RecordPastMessage,
    EmptyRecordWithContent,
    UnknownTypeWithType,
    UnchangedTypeAlone,
    ReservedTypeNameFormat,
    RecordWithoutType,
    ChunkWithTypeOrId,
    FirstRecordWithoutBegin,
    LaterRecordWithBegin,
    EndsInsideChunks,
    GoesOnAfterEnd,
    NoRecord,
    NoMessageEnd,
    Utf16OddLength,
    Utf16LoneSurrogate,
    UriWithoutPrefix,
    UriPrefixUndefined,
    TextWithoutStatus,
    TextLanguagePastPayload,
    PosterWithoutUri,
    PosterTooDeep,
};

struct NdefProblemText {
    NdefProblem problem;
    const char *text;
};

inline constexpr NdefProblemText NdefProblemTexts[] = {
    {NdefProblem::DirectoryCutShort, "the directory needs blocks 1 and 2 of sector 0"},
    {NdefProblem::DirectoryCheckByte, "the directory's check byte is %1, its content gives %2"},
    {NdefProblem::ContainerCutShort, "the capability container is cut short: %1 bytes needed, %2 there"},
    {NdefProblem::ContainerVersion, "version %1.%2 of the capability container; only version 1 is known"},
    {NdefProblem::ContainerNoRoom, "the memory size (%1 bytes) leaves no room for data"},
    {NdefProblem::ContainerPastMemory,
     "the capability container's memory size (%1 bytes) is larger than the memory's (%2 bytes)"},
    {NdefProblem::TlvCutShort, "TLV %1 is cut short by the end of the memory at offset %2"},
    {NdefProblem::TlvReservedLength, "TLV %1 has the reserved length FFFF"},
    {NdefProblem::TlvPastMemory, "TLV %1 says %2 bytes; only %3 are left in the memory"},
    {NdefProblem::EndsBeforeHeader, "the message ends before the record's header"},
    {NdefProblem::EndsBeforeTypeLength, "the message ends before the record's type length"},
    {NdefProblem::EndsBeforePayloadLength, "the message ends before the record's payload length"},
    {NdefProblem::EndsBeforeIdLength, "the message ends before the record's identifier length"},
    {NdefProblem::RecordPastMessage,
     "the record says %1 bytes of type, identifier and payload; %2 are left in the message"},
    {NdefProblem::EmptyRecordWithContent, "an empty record (TNF 0) with a type, identifier or payload"},
    {NdefProblem::UnknownTypeWithType, "a record of unknown type (TNF 5) with a type"},
    {NdefProblem::UnchangedTypeAlone, "a record of unchanged type (TNF 6) that continues no chunked record"},
    {NdefProblem::ReservedTypeNameFormat, "the reserved type name format 7"},
    {NdefProblem::RecordWithoutType, "a record of TNF %1 without a type"},
    {NdefProblem::ChunkWithTypeOrId, "a chunk that continues a record must have TNF 6, no type and no identifier"},
    {NdefProblem::FirstRecordWithoutBegin, "the first record lacks the message-begin flag"},
    {NdefProblem::LaterRecordWithBegin, "a record after the first has the message-begin flag"},
    {NdefProblem::EndsInsideChunks, "the message ends inside a chunked record"},
    {NdefProblem::GoesOnAfterEnd, "the message goes on after the record with the message-end flag"},
    {NdefProblem::NoRecord, "the message holds no record"},
    {NdefProblem::NoMessageEnd, "the message ends without the message-end flag"},
    {NdefProblem::Utf16OddLength, "UTF-16 text of an odd number of bytes (%1)"},
    {NdefProblem::Utf16LoneSurrogate, "a lone UTF-16 surrogate"},
    {NdefProblem::UriWithoutPrefix, "a URI record without its prefix code"},
    {NdefProblem::UriPrefixUndefined, "URI prefix code %1 is not defined"},
    {NdefProblem::TextWithoutStatus, "a Text record without its status byte"},
    {NdefProblem::TextLanguagePastPayload, "the Text record's language code of %1 bytes passes its payload of %2"},
    {NdefProblem::PosterWithoutUri, "a smart poster without a URI record"},
    {NdefProblem::PosterTooDeep, "a smart poster inside %1 others: at most %2 are read nested"},
};

// True when each kind's text stands at the kind's own place, so that a list made from this one (the window's)
// lines up with it by position.
template <std::size_t N> constexpr bool InProblemOrder(const NdefProblemText (&texts)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(texts[i].problem) != i)
            return false;
    return true;
}
static_assert(InProblemOrder(NdefProblemTexts));
inline constexpr std::size_t NdefProblemCount = std::size(NdefProblemTexts);

// The text with %1, %2… replaced by the details in order.
inline std::string FilledIn(std::string_view text, const std::vector<std::string> &details) {
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool placeholder = text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
        const std::size_t detail = placeholder ? static_cast<std::size_t>(text[i + 1] - '1') : 0;
        if (placeholder && detail < details.size()) {
            filled += details[detail];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

// Bytes that do not hold what the layouts say: where, counted in bytes from the start of the memory decoded, and
// what is wrong there.
class NdefError : public std::runtime_error {
public:
    NdefError(std::size_t offset, NdefProblem kind, std::vector<std::string> details = {})
        : std::runtime_error("offset " + std::to_string(offset) + ": " + EnglishText(kind, details)), offset(offset),
          kind(kind), details(std::move(details)), problem(EnglishText(kind, this->details)) {}

    std::size_t offset;
    NdefProblem kind;
    std::vector<std::string> details;
    std::string problem; // in English

private:
    static std::string EnglishText(NdefProblem kind, const std::vector<std::string> &details) {
        return FilledIn(NdefProblemTexts[static_cast<std::size_t>(kind)].text, details);
    }
};
