/*
 * Turns what a search for NDEF found into one CommandResult that carries the findings twice, as
 * JSON and as lines of text. NdefReport fills the JSON's source, container and records first, then
 * goes through the cases from nothing found to a full message and returns at the first that fits;
 * each way out sets "message", to null where there is none. Records can hold records, so both the
 * JSON and the lines for them are made by functions that call themselves. ThrowMalformed is the
 * way out for a message that could not be decoded.
 */
#include "cli/output/NdefReport.h"

#include "cli/parsing/HexArgument.h"
#include "ndef/EscapedText.h"
#include "ndef/NdefError.h"
#include "operations/ExitCodes.h"
#include "operations/RecordSummary.h"

#include <QJsonArray>

#include <algorithm>

namespace {
// The size is passed along, so a text with a zero byte inside it is converted whole and not cut
// off there.
QString FromUtf8(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Hex(ByteView bytes) {
    return HexText(bytes);
}

// The fixed keys go in before the decoded fields, and inserting a key that is already there
// replaces its value: a field named like a fixed key, such as "type", would take its place.
QJsonObject RecordJson(const RecordTypes::Decoded &decoded) {
    const NdefRecord &record = decoded.record;
    QJsonObject object{{QStringLiteral("kind"), QLatin1String(RecordTypes::NameOf(decoded.kind))},
                       {QStringLiteral("tnf"), record.tnf},
                       {QStringLiteral("type"), RecordTypeText(record.type)},
                       {QStringLiteral("id"), Hex(record.id)},
                       {QStringLiteral("payload"), Hex(record.payload)},
                       {QStringLiteral("offset"), static_cast<qint64>(record.offset)}};
    // The key is there only for a record that came in several chunks, so a reader of the JSON
    // takes its absence as one piece.
    if (record.chunks > 1)
        object.insert(QStringLiteral("chunks"), static_cast<qint64>(record.chunks));
    for (const RecordTypes::Field &field : decoded.fields)
        object.insert(FromUtf8(field.name), FromUtf8(field.value));
    // Records inside this one, each built by this same function to whatever depth they go; without
    // them the key is left out, not written as an empty array.
    if (!decoded.nested.empty()) {
        QJsonArray nested;
        for (const RecordTypes::Decoded &part : decoded.nested)
            nested.append(RecordJson(part));
        object.insert(QStringLiteral("records"), nested);
    }
    return object;
}

// Numbers the records from 1 and goes into nested ones with the number so far and a dot as their
// prefix: the second record inside record 1 gets the prefix "1." and is "record 1.2".
void AddRecordLines(QStringList &lines, const std::vector<RecordTypes::Decoded> &records, const QString &prefix) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const QString number = prefix + QString::number(i + 1);
        // The dots in the prefix give the depth, two spaces each: "" indents by 0, "1." by 2,
        // "1.2." by 4. The three texts are filled in by one arg call, so a %1 inside a record's
        // summary stays as it is.
        QString line = QStringLiteral("%1record %2: %3")
                           .arg(QString(prefix.count(u'.') * 2, u' '), number, RecordSummary(records[i]));
        if (!records[i].record.id.empty())
            line += QStringLiteral(" (id %1)").arg(RecordTypeText(records[i].record.id));
        lines << line;
        AddRecordLines(lines, records[i].nested, number + u'.');
    }
}

QJsonObject ContainerJson(const CapabilityContainer &cc) {
    QJsonArray features;
    for (const std::string &name : cc.FeatureNames())
        features.append(FromUtf8(name));
    return {{QStringLiteral("bytes"), Hex(cc.bytes)},
            {QStringLiteral("version"), QStringLiteral("%1.%2").arg(cc.major).arg(cc.minor)},
            {QStringLiteral("read"), FromUtf8(cc.AccessText(cc.readAccess))},
            {QStringLiteral("write"), FromUtf8(cc.AccessText(cc.writeAccess))},
            {QStringLiteral("memoryBytes"), static_cast<qint64>(cc.MemoryBytes())},
            {QStringLiteral("dataBytes"), static_cast<qint64>(cc.DataAreaBytes())},
            {QStringLiteral("features"), features}};
}

// Each arg call fills the lowest numbers still open, so the calls must stay in the order of the
// placeholders; the call with two texts fills %4 and %5.
QString ContainerLine(const CapabilityContainer &cc) {
    QStringList features;
    for (const std::string &name : cc.FeatureNames())
        features << FromUtf8(name);
    return QStringLiteral("capability container %1: version %2.%3, read %4, write %5, %6 bytes (%7 for data), "
                          "features: %8")
        .arg(Hex(cc.bytes))
        .arg(cc.major)
        .arg(cc.minor)
        .arg(FromUtf8(cc.AccessText(cc.readAccess)), FromUtf8(cc.AccessText(cc.writeAccess)))
        .arg(cc.MemoryBytes())
        .arg(cc.DataAreaBytes())
        .arg(features.isEmpty() ? QStringLiteral("none") : features.join(QStringLiteral(", ")));
}
} // namespace

CommandResult NdefReport(const NdefFindings &findings) {
    CommandResult result;
    result.json.insert(QStringLiteral("source"), findings.source);
    // Null rather than a missing key, so the JSON has the same keys with and without a container.
    result.json.insert(QStringLiteral("capabilityContainer"),
                       findings.cc ? QJsonValue(ContainerJson(*findings.cc)) : QJsonValue(QJsonValue::Null));
    QJsonArray records;
    for (const RecordTypes::Decoded &decoded : findings.records)
        records.append(RecordJson(decoded));
    result.json.insert(QStringLiteral("records"), records);

    // A card has no container even when it holds NDEF, so a missing one ends the report only for
    // what is not a card.
    if (!findings.cc && !findings.onCard) {
        result.json.insert(QStringLiteral("message"), QJsonValue::Null);
        result.lines << QStringLiteral("%1 holds no NDEF capability container: no NDEF message (ndef format makes one)")
                            .arg(findings.source);
        return result;
    }
    if (!findings.noDirectory.isEmpty()) {
        result.json.insert(QStringLiteral("message"), QJsonValue::Null);
        result.json.insert(QStringLiteral("noDirectory"), findings.noDirectory);
        result.lines << QStringLiteral("%1 holds no NDEF directory in sector 0 (%2): no NDEF message")
                            .arg(findings.source, findings.noDirectory);
        return result;
    }
    if (findings.cc)
        result.lines << ContainerLine(*findings.cc);
    // The lines below read through findings.tlv, so this return has to stay ahead of them.
    if (!findings.tlv) {
        result.json.insert(QStringLiteral("message"), QJsonValue::Null);
        result.lines << QStringLiteral("%1 holds no NDEF message").arg(findings.source);
        return result;
    }
    result.json.insert(QStringLiteral("message"),
                       QJsonObject{{QStringLiteral("offset"), static_cast<qint64>(findings.tlv->valueOffset)},
                                   {QStringLiteral("length"), static_cast<qint64>(findings.tlv->length)},
                                   {QStringLiteral("tlvOffset"), static_cast<qint64>(findings.tlv->offset)}});
    if (findings.records.empty()) {
        result.lines << QStringLiteral("%1 holds an empty NDEF message").arg(findings.source);
        return result;
    }
    result.lines << QStringLiteral("NDEF message at offset %1, %2 bytes, %3 record(s)")
                        .arg(findings.tlv->valueOffset)
                        .arg(findings.tlv->length)
                        .arg(findings.records.size());
    AddRecordLines(result.lines, findings.records, {});
    return result;
}

// The offset goes into the message for people and into the error's details for --json, where
// Output::Failure adds "error" and "exit" beside it.
void ThrowMalformed(const QString &source, const NdefError &error) {
    throw CliError(ExitCode::BoardFailure,
                   QStringLiteral("%1: malformed NDEF at offset %2: %3")
                       .arg(source)
                       .arg(error.offset)
                       .arg(QString::fromStdString(error.problem)),
                   {{QStringLiteral("offset"), static_cast<qint64>(error.offset)}});
}
