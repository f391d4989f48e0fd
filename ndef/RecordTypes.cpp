#include "ndef/RecordTypes.h"

#include "ndef/NdefError.h"

#include <algorithm>
#include <stdexcept>

namespace RecordTypes {
namespace {
const std::string UriType = "U";
const std::string TextType = "T";
const std::string SmartPosterType = "Sp";
constexpr std::uint8_t Utf16Flag = 0x80;
constexpr std::uint8_t LanguageLengthMask = MaxLanguageBytes;
constexpr std::size_t MaxTypeLength = 0xFF;

bool HasType(const NdefRecord &record, std::uint8_t tnf, const std::string &type) {
    return record.tnf == tnf && TextOf(record.type) == type;
}

void AppendUtf8(std::string &text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 as the Text record holds it: big-endian unless a byte order mark says otherwise.
std::string Utf16ToUtf8(ByteView bytes, std::size_t offset) {
    if (bytes.size() % 2 != 0)
        throw NdefError(offset, NdefProblem::Utf16OddLength, {std::to_string(bytes.size())});
    bool bigEndian = true;
    std::size_t at = 0;
    const auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(bigEndian ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i]);
    };
    if (bytes.size() >= 2 && (unit(0) == 0xFEFF || unit(0) == 0xFFFE)) {
        bigEndian = unit(0) == 0xFEFF;
        at = 2;
    }
    std::string text;
    for (; at < bytes.size(); at += 2) {
        const char16_t high = unit(at);
        if (high >= 0xD800 && high < 0xDC00 && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 &&
            unit(at + 2) < 0xE000) {
            AppendUtf8(text, 0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit(at + 2) - 0xDC00));
            at += 2;
        } else if (high >= 0xD800 && high < 0xE000) {
            throw NdefError(offset + at, NdefProblem::Utf16LoneSurrogate);
        } else {
            AppendUtf8(text, high);
        }
    }
    return text;
}

Decoded DecodeUri(const NdefRecord &record) {
    if (record.payload.empty())
        throw NdefError(record.payloadOffset, NdefProblem::UriWithoutPrefix);
    const std::uint8_t code = record.payload[0];
    if (code >= UriPrefixes().size())
        throw NdefError(record.payloadOffset, NdefProblem::UriPrefixUndefined, {HexByte(code)});
    return {Kind::Uri, {{"uri", UriPrefixes()[code] + TextOf(ByteView(record.payload).subspan(1))}}, {}, record};
}

Decoded DecodeText(const NdefRecord &record) {
    if (record.payload.empty())
        throw NdefError(record.payloadOffset, NdefProblem::TextWithoutStatus);
    const std::uint8_t status = record.payload[0];
    const std::size_t languageLength = status & LanguageLengthMask;
    if (1 + languageLength > record.payload.size())
        throw NdefError(record.payloadOffset, NdefProblem::TextLanguagePastPayload,
                        {std::to_string(languageLength), std::to_string(record.payload.size())});
    const ByteView payload(record.payload);
    const ByteView body = payload.subspan(1 + languageLength);
    const bool utf16 = status & Utf16Flag;
    return {Kind::Text,
            {{"text", utf16 ? Utf16ToUtf8(body, record.payloadOffset + 1 + languageLength) : TextOf(body)},
             {"language", TextOf(payload.subspan(1, languageLength))},
             {"encoding", utf16 ? "UTF-16" : "UTF-8"}},
            {},
            record};
}

std::vector<Decoded> DecodeAllAt(const std::vector<NdefRecord> &records, std::size_t posterDepth);

// Posters in posters are refused past a few, so that a message made of nothing else cannot exhaust the stack.
Decoded DecodeSmartPoster(const NdefRecord &record, std::size_t posterDepth) {
    if (posterDepth > MaxSmartPosterDepth)
        throw NdefError(record.payloadOffset, NdefProblem::PosterTooDeep,
                        {std::to_string(posterDepth - 1), std::to_string(MaxSmartPosterDepth)});
    Decoded decoded{Kind::SmartPoster,
                    {},
                    DecodeAllAt(NdefMessage::Parse(record.payload, record.payloadOffset), posterDepth),
                    record};
    const auto first = [&](Kind kind) {
        const auto found = std::ranges::find(decoded.nested, kind, &Decoded::kind);
        return found == decoded.nested.end() ? nullptr : &*found;
    };
    const Decoded *uri = first(Kind::Uri);
    if (!uri)
        throw NdefError(record.payloadOffset, NdefProblem::PosterWithoutUri);
    decoded.fields.push_back({"uri", uri->fields.front().value});
    if (const Decoded *title = first(Kind::Text))
        decoded.fields.push_back({"title", title->fields.front().value});
    return decoded;
}
} // namespace

const std::vector<std::string> &UriPrefixes() {
    static const std::vector<std::string> prefixes{
        "",
        "http://www.",
        "https://www.",
        "http://",
        "https://",
        "tel:",
        "mailto:",
        "ftp://anonymous:anonymous@",
        "ftp://ftp.",
        "ftps://",
        "sftp://",
        "smb://",
        "nfs://",
        "ftp://",
        "dav://",
        "news:",
        "telnet://",
        "imap:",
        "rtsp://",
        "urn:",
        "pop:",
        "sip:",
        "sips:",
        "tftp:",
        "btspp://",
        "btl2cap://",
        "btgoep://",
        "tcpobex://",
        "irdaobex://",
        "file://",
        "urn:epc:id:",
        "urn:epc:tag:",
        "urn:epc:pat:",
        "urn:epc:raw:",
        "urn:epc:",
        "urn:nfc:",
    };
    return prefixes;
}

namespace {
Decoded DecodeAt(const NdefRecord &record, std::size_t posterDepth) {
    if (HasType(record, NdefRecord::WellKnown, UriType))
        return DecodeUri(record);
    if (HasType(record, NdefRecord::WellKnown, TextType))
        return DecodeText(record);
    if (HasType(record, NdefRecord::WellKnown, SmartPosterType))
        return DecodeSmartPoster(record, posterDepth + 1);
    switch (record.tnf) {
    case NdefRecord::Empty:
        return {Kind::Empty, {}, {}, record};
    case NdefRecord::Media:
        return {Kind::Mime, {{"mimeType", TextOf(record.type)}}, {}, record};
    case NdefRecord::AbsoluteUri:
        return {Kind::AbsoluteUri, {{"uri", TextOf(record.type)}}, {}, record};
    case NdefRecord::External:
        return {Kind::External, {{"externalType", TextOf(record.type)}}, {}, record};
    default:
        return {Kind::Other, {}, {}, record};
    }
}

std::vector<Decoded> DecodeAllAt(const std::vector<NdefRecord> &records, std::size_t posterDepth) {
    std::vector<Decoded> decoded;
    for (const NdefRecord &record : records)
        decoded.push_back(DecodeAt(record, posterDepth));
    return decoded;
}
} // namespace

std::vector<Decoded> DecodeAll(const std::vector<NdefRecord> &records) {
    return DecodeAllAt(records, 0);
}

std::vector<Decoded> DecodeMessage(ByteView message, std::size_t offset) {
    return DecodeAll(NdefMessage::Parse(message, offset));
}

NdefRecord Uri(const std::string &uri) {
    std::size_t best = 0;
    for (std::size_t code = 1; code < UriPrefixes().size(); ++code)
        if (uri.starts_with(UriPrefixes()[code]) && UriPrefixes()[code].size() > UriPrefixes()[best].size())
            best = code;
    Bytes payload{static_cast<std::uint8_t>(best)};
    const std::string rest = uri.substr(UriPrefixes()[best].size());
    payload.insert(payload.end(), rest.begin(), rest.end());
    return {.tnf = NdefRecord::WellKnown, .type = BytesOf(UriType), .payload = payload};
}

NdefRecord Text(const std::string &text, const std::string &language) {
    if (language.empty() || language.size() > MaxLanguageBytes)
        throw std::invalid_argument("a language code of 1 to 63 characters, not '" + language + "'");
    Bytes payload{static_cast<std::uint8_t>(language.size())};
    payload.insert(payload.end(), language.begin(), language.end());
    payload.insert(payload.end(), text.begin(), text.end());
    return {.tnf = NdefRecord::WellKnown, .type = BytesOf(TextType), .payload = payload};
}

NdefRecord Media(const std::string &mimeType, Bytes payload) {
    if (mimeType.empty() || mimeType.size() > MaxTypeLength)
        throw std::invalid_argument("a media type of 1 to 255 characters, not '" + mimeType + "'");
    return {.tnf = NdefRecord::Media, .type = BytesOf(mimeType), .payload = std::move(payload)};
}

NdefRecord SmartPoster(const std::string &uri, const std::string &title, const std::string &language) {
    return {.tnf = NdefRecord::WellKnown,
            .type = BytesOf(SmartPosterType),
            .payload = NdefMessage::Encode({Uri(uri), Text(title, language)})};
}
} // namespace RecordTypes
