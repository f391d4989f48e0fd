/*
 * Puts decoded NDEF records into one line of text. MessageSummary joins what RecordSummary gives
 * for each record, and RecordSummary picks the wording by the record's kind, taking named values
 * through RecordField and raw payloads as hex.
 */
#include "operations/RecordSummary.h"

#include "ndef/EscapedText.h"
#include "operations/HexText.h"

#include <QStringList>

#include <algorithm>

namespace {
QString FromUtf8(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

// One byte outside 0x20 to 0x7E turns the whole type to hex: 54 shows as T, but 54 0A as the hex
// of both bytes. An empty type passes the test and gives an empty text.
QString RecordTypeText(const Bytes &type) {
    const bool printable = std::ranges::all_of(type, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
    return printable
               ? QString::fromLatin1(reinterpret_cast<const char *>(type.data()), static_cast<qsizetype>(type.size()))
               : HexText(type);
}

// The first field of that name counts; without one the text is empty, and so is its place in the
// summary.
QString RecordField(const RecordTypes::Decoded &decoded, const char *name) {
    for (const RecordTypes::Field &field : decoded.fields)
        if (field.name == name)
            return FromUtf8(EscapedText(field.value));
    return {};
}

QString RecordSummary(const RecordTypes::Decoded &decoded) {
    const NdefRecord &record = decoded.record;
    const QString bytes = QStringLiteral("%1 bytes").arg(record.payload.size());
    switch (decoded.kind) {
    case RecordTypes::Kind::Uri:
        return QStringLiteral("URI %1").arg(RecordField(decoded, "uri"));
    case RecordTypes::Kind::Text:
        // One call fills all three places at once, so a %1 within the tag's own text is not taken
        // for a place to fill.
        return QStringLiteral("Text (%1, %2) %3")
            .arg(RecordField(decoded, "language"), RecordField(decoded, "encoding"), RecordField(decoded, "text"));
    case RecordTypes::Kind::SmartPoster:
        return QStringLiteral("smart poster %1, title \"%2\"")
            .arg(RecordField(decoded, "uri"), RecordField(decoded, "title"));
    case RecordTypes::Kind::Mime:
        return QStringLiteral("MIME %1, %2: %3").arg(RecordField(decoded, "mimeType"), bytes, HexText(record.payload));
    case RecordTypes::Kind::AbsoluteUri:
        return QStringLiteral("absolute URI %1, payload %2").arg(RecordField(decoded, "uri"), bytes);
    case RecordTypes::Kind::External:
        return QStringLiteral("external type %1, %2: %3")
            .arg(RecordField(decoded, "externalType"), bytes, HexText(record.payload));
    case RecordTypes::Kind::Empty:
        return QStringLiteral("empty record");
    case RecordTypes::Kind::Other:
        break;
    }
    // The number goes in first and can bring no place marker with it; the three texts then fill %2
    // to %4 together.
    return QStringLiteral("TNF %1, type %2, %3: %4")
        .arg(record.tnf)
        .arg(RecordTypeText(record.type), bytes, HexText(record.payload));
}

QString MessageSummary(const std::vector<RecordTypes::Decoded> &records) {
    QStringList lines;
    for (const RecordTypes::Decoded &record : records)
        lines << RecordSummary(record);
    return lines.join(QStringLiteral("; "));
}
