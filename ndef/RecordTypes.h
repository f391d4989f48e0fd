#pragma once

#include "ndef/NdefMessage.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

// The record types this tool knows by name, made from their values and shown as fields: the well-known URI (U),
// Text (T) and smart poster (Sp), MIME media, absolute URIs and external types. Any other record is shown as its
// TNF, type and payload.
namespace RecordTypes {
// The kinds of record told apart. Each has its name, as JSON gives it, in the table below; "other" is any record of a
// type not known by name.
enum class Kind { Uri, Text, SmartPoster, Mime, AbsoluteUri, External, Empty, Other };

struct KindName {
    Kind kind;
    const char *name;
};

inline constexpr KindName KindNames[] = {
    {Kind::Uri, "uri"},
    {Kind::Text, "text"},
    {Kind::SmartPoster, "smart-poster"},
    {Kind::Mime, "mime"},
    {Kind::AbsoluteUri, "absolute-uri"},
    {Kind::External, "external"},
    {Kind::Empty, "empty"},
    {Kind::Other, "other"},
};
inline constexpr std::size_t KindCount = std::size(KindNames);

// True when each row of a table by kind stands at its kind's own place, so that the table is read by position.
template <typename Row, std::size_t N> constexpr bool InKindOrder(const Row (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].kind) != i)
            return false;
    return true;
}
static_assert(InKindOrder(KindNames));

constexpr const char *NameOf(Kind kind) {
    return KindNames[static_cast<std::size_t>(kind)].name;
}

struct Field {
    std::string name; // as JSON names it: "uri", "text", "language", …
    std::string value;
};

struct Decoded {
    Kind kind;
    std::vector<Field> fields;
    std::vector<Decoded> nested; // a smart poster's records
    NdefRecord record;
};

// The most smart posters read one inside another: a poster holds a URI and its title, and a poster in a poster is
// unusual already. Deeper ones are malformed.
inline constexpr std::size_t MaxSmartPosterDepth = 4;

// Throws NdefError, at the offset in the memory, for a payload its type does not allow.
std::vector<Decoded> DecodeAll(const std::vector<NdefRecord> &records);
// The records of the message at `offset` of the memory, each decoded: what `ndef read` shows, and what a message is
// checked by before it is written. Throws NdefError, at the offset in the memory.
std::vector<Decoded> DecodeMessage(ByteView message, std::size_t offset = 0);

// The URI written with the longest abbreviation the URI record type offers.
NdefRecord Uri(const std::string &uri);
// The language of a Text record written without one given.
inline constexpr char DefaultLanguage[] = "en";
// The longest language code a Text record holds, in bytes.
inline constexpr std::size_t MaxLanguageBytes = 0x3F;
// A UTF-8 text with its language code, such as "en" or "de-CH"; throws std::invalid_argument for a code that is
// empty or longer than that.
NdefRecord Text(const std::string &text, const std::string &language);
// Throws std::invalid_argument for a type longer than a record's type may be.
NdefRecord Media(const std::string &mimeType, Bytes payload);
NdefRecord SmartPoster(const std::string &uri, const std::string &title, const std::string &language);

// The abbreviations of URI records, by their code: 0 none, 1 "http://www.", … 0x23 "urn:nfc:".
const std::vector<std::string> &UriPrefixes();
} // namespace RecordTypes
