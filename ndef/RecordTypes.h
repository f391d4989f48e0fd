#pragma once

#include "ndef/NdefMessage.h"

#include <string>
#include <vector>

// The record types this tool knows by name, made from their values and shown as fields: the well-known URI (U),
// Text (T) and smart poster (Sp), MIME media, absolute URIs and external types. Any other record is shown as its
// TNF, type and payload.
namespace RecordTypes {
struct Field {
    std::string name; // as JSON names it: "uri", "text", "language", …
    std::string value;
};

struct Decoded {
    std::string kind; // "uri", "text", "smart-poster", "mime", "absolute-uri", "external", "empty" or "other"
    std::vector<Field> fields;
    std::vector<Decoded> nested; // a smart poster's records
    NdefRecord record;
};

// The most smart posters read one inside another: a poster holds a URI and its title, and a poster in a poster is
// unusual already. Deeper ones are malformed.
inline constexpr std::size_t MaxSmartPosterDepth = 4;

// Throws NdefError, at the offset in the memory, for a payload its type does not allow.
Decoded Decode(const NdefRecord &record);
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
