/*
 * Chooses a row of the format table from a file name or an explicit format, and runs that row's
 * reader or writer. Decoding and encoding for one kind of dump go by the name alone, while
 * DecodeDump and EncodeDump also accept a format that overrides it. Both ways refuse the log's
 * extension before a row is used. The templates Read and Write turn a missing function, or a dump
 * of the other kind, into an error that says what the file or format holds.
 */
#include "dumps/DumpFormats.h"

#include "dumps/DumpError.h"
#include "dumps/JsonFields.h"

#include <algorithm>

namespace {
QLatin1StringView Text(std::string_view text) {
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

// The search result is dereferenced unchecked, which relies on the table having a row for each
// DumpFormat value. A new value needs its row at the same time.
const DumpFormatEntry &EntryOf(DumpFormat id) {
    const auto table = DumpFormatTable();
    return *std::ranges::find(table, id, &DumpFormatEntry::id);
}

// The empty extension must be excluded: every string ends with the empty one, so the "tag" row
// would otherwise match each name that reached it.
bool NameEndsWith(const QString &fileName, std::string_view extension) {
    return !extension.empty() && fileName.endsWith(Text(extension), Qt::CaseInsensitive);
}

void RefuseLogName(const QString &fileName) {
    if (const std::optional<QString> refused = NameRefusesDumps(fileName))
        throw DumpError(*refused);
}

const DumpFormatEntry &EntryOfName(const QString &fileName) {
    RefuseLogName(fileName);
    const auto table = DumpFormatTable();
    const auto picked = std::ranges::find_if(
        table, [&fileName](const DumpFormatEntry &format) { return NameEndsWith(fileName, format.extension); });
    // A name such as "dump.txt" matches no row and gets the first one, our JSON.
    return picked == table.end() ? table.front() : *picked;
}

const DumpFormatEntry &Chosen(const QString &fileName, std::optional<DumpFormat> format) {
    if (!format)
        return EntryOfName(fileName);
    // An explicit format does not lift the ban on log names, so the check is repeated on this
    // path.
    RefuseLogName(fileName);
    return EntryOf(*format);
}

// What is said of a file or format asked for a dump of the kind given that holds the other kind.
template <typename Dump> QString HoldsOther() {
    return std::is_same_v<Dump, TagDump> ? QStringLiteral("holds a sector card, not a tag")
                                         : QStringLiteral("holds a tag, not a sector card");
}

template <typename Dump> Dump Read(AnyDump (*reader)(const QByteArray &), const QByteArray &content) {
    std::optional<AnyDump> dump;
    if (reader)
        dump = reader(content);
    // A format without a reader for this kind and a reader that found the other kind get the same
    // message. Asking for a tag from "a.mfd" fails on the null pointer without looking at the
    // content; a .json file holding a card fails after it is read.
    if (!dump || !std::holds_alternative<Dump>(*dump))
        Malformed(QStringLiteral("it ") + HoldsOther<Dump>());
    return std::get<Dump>(std::move(*dump));
}

template <typename Dump> QByteArray Write(const DumpFormatEntry &format, const Dump &dump) {
    QByteArray (*writer)(const Dump &) = nullptr;
    if constexpr (std::is_same_v<Dump, TagDump>)
        writer = format.writeTag;
    else
        writer = format.writeCard;
    if (!writer)
        throw DumpError(
            QStringLiteral("The %1 format (%2) %3").arg(Text(format.name), Text(format.label), HoldsOther<Dump>()));
    return writer(dump);
}

// Whether a reader that picks the format by the file's name opens a file written in the format given: both read
// that kind of dump alike. A format that cannot hold the dump is left to its writer to refuse.
bool NameReads(const DumpFormatEntry &byName, const DumpFormatEntry &written, bool card) {
    // Comparing function pointers lets different formats count as alike. A card written as "bin"
    // under a .mfd name passes, since both rows read cards with ReadCardImage; written as
    // "flipper" under a .json name it does not.
    const auto reader = card ? &DumpFormatEntry::readCard : &DumpFormatEntry::readTag;
    return !(written.*reader) || byName.*reader == written.*reader;
}
} // namespace

std::optional<DumpFormat> DumpFormatNamed(const QString &name) {
    for (const DumpFormatEntry &format : DumpFormatTable())
        if (name.compare(Text(format.name), Qt::CaseInsensitive) == 0)
            return format.id;
    return std::nullopt;
}

QStringList DumpFormatNames() {
    QStringList names;
    for (const DumpFormatEntry &format : DumpFormatTable())
        names << Text(format.name);
    return names;
}

QStringList ExtensionsHolding(bool card) {
    QStringList extensions;
    const std::string_view byDefault = DumpFormatTable().front().extension;
    // Rows sharing the first row's extension are left out along with it, so Proxmark's .json is
    // not listed either. For a card this gives .nfc, .bin, .mfd and .eml; for a tag .nfc and .bin.
    for (const DumpFormatEntry &format : DumpFormatTable())
        if ((card ? format.writeCard != nullptr : format.writeTag != nullptr) && !format.extension.empty() &&
            format.extension != byDefault && !extensions.contains(Text(format.extension)))
            extensions << Text(format.extension);
    return extensions;
}

QStringList DumpExtensions() {
    QStringList extensions;
    for (const DumpFormatEntry &format : DumpFormatTable())
        if (!format.extension.empty() && !extensions.contains(Text(format.extension)))
            extensions << Text(format.extension);
    return extensions;
}

QString DumpExtensionsDescribed() {
    QStringList described;
    for (const QString &extension : DumpExtensions()) {
        QStringList labels;
        for (const DumpFormatEntry &format : DumpFormatTable())
            if (Text(format.extension) == extension)
                labels << Text(format.label);
        described << extension + u' ' + labels.join(QStringLiteral(" or ")) +
                         (labels.size() > 1 ? QStringLiteral(" (told apart by the content)") : QString());
    }
    return described.join(QStringLiteral(", "));
}

TagDump DecodeTagDump(const QString &fileName, const QByteArray &content) {
    // The row's tag reader is used, not readEither, so a .bin file is read as a tag here whatever
    // its length.
    return Read<TagDump>(EntryOfName(fileName).readTag, content);
}

QByteArray EncodeTagDump(const QString &fileName, const TagDump &dump) {
    return Write(EntryOfName(fileName), dump);
}

CardDump DecodeCardDump(const QString &fileName, const QByteArray &content) {
    return Read<CardDump>(EntryOfName(fileName).readCard, content);
}

QByteArray EncodeCardDump(const QString &fileName, const CardDump &dump) {
    return Write(EntryOfName(fileName), dump);
}

AnyDump DecodeDump(const QString &fileName, const QByteArray &content, std::optional<DumpFormat> format) {
    return Chosen(fileName, format).readEither(content);
}

QByteArray EncodeDump(const QString &fileName, const AnyDump &dump, std::optional<DumpFormat> format) {
    const DumpFormatEntry &chosen = Chosen(fileName, format);
    // The kind the variant holds selects the instance of Write, and with it the tag's or the
    // card's writer.
    return std::visit([&chosen](const auto &held) { return Write(chosen, held); }, dump);
}

std::optional<QString> NameRefusesDumps(const QString &fileName) {
    if (!NameEndsWith(fileName, LogExtension))
        return std::nullopt;
    return QStringLiteral("a %1 file is a programming run's log, never a dump; give the dump another name")
        .arg(Text(LogExtension));
}

std::optional<QString> NameRefuses(const QString &fileName, DumpFormat written, bool card) {
    // This must come before EntryOfName, which throws for a log name where this function is to
    // return the reason.
    if (const std::optional<QString> refused = NameRefusesDumps(fileName))
        return refused;
    const DumpFormatEntry &byName = EntryOfName(fileName);
    const DumpFormatEntry &writtenFormat = EntryOf(written);
    if (NameReads(byName, writtenFormat, card))
        return std::nullopt;
    return QStringLiteral("its name is read as %1, not as the %2 format written into it, so no reader would open it; "
                          "give it a name of that format")
        .arg(Text(byName.name), Text(writtenFormat.name));
}
