/*
 * Maps each dump format to the functions that read and write it, as rows of a constant table.
 * Callers pick a row by file name or by format and call through its pointers, so the small
 * functions here exist to give differing readers and writers the signatures the rows need. Where
 * several formats share a reader, the content decides between them. Writers check first for what
 * their format cannot carry and throw DumpError before producing bytes.
 */
#include "dumps/DumpFormatTable.h"

#include "dumps/DumpError.h"
#include "dumps/DumpFormats.h"
#include "dumps/FlipperNfcFormat.h"
#include "dumps/JsonFields.h"
#include "dumps/ProxmarkJsonFormat.h"
#include "dumps/RawCardFormats.h"

#include <algorithm>

namespace {
// Ours or the Proxmark3 client's, as the content says.
AnyDump ReadJson(const QByteArray &content) {
    const QJsonObject object = DumpObject(content);
    // The Proxmark3 client's file is recognised first, by its own test; the other two are told
    // apart by their "format" member. A file without that member gives an undefined value, which
    // equals neither name and ends at Malformed.
    if (ProxmarkJsonFormat::IsProxmarkJson(object))
        return ProxmarkJsonFormat::Read(object);
    const QJsonValue format = object.value(QStringLiteral("format"));
    if (format == QLatin1String(CardDump::FormatName))
        return CardDump::FromJson(content);
    if (format == QLatin1String(TagDump::FormatName))
        return TagDump::FromJson(content);
    Malformed(QStringLiteral("neither our dump (\"format\" \"%1\" or \"%2\") nor the Proxmark3 client's (\"FileType\")")
                  .arg(QLatin1String(TagDump::FormatName), QLatin1String(CardDump::FormatName)));
}

AnyDump ReadRawTag(const QByteArray &content) {
    return TagDump::FromBin(content);
}

AnyDump ReadCardImage(const QByteArray &content) {
    return RawCardFormats::FromImage(content);
}

AnyDump ReadEml(const QByteArray &content) {
    return RawCardFormats::FromEml(content);
}

// Raw bytes do not say what they hold: as many as a card image's are a card, any other count a tag.
AnyDump ReadRawBlocks(const QByteArray &content) {
    return static_cast<std::size_t>(content.size()) == RawCardFormats::ImageSize ? ReadCardImage(content)
                                                                                 : ReadRawTag(content);
}

// Every format but the raw one names the tag it holds.
template <QByteArray (*Write)(const TagDump &)> QByteArray WithIdentifier(const TagDump &dump) {
    // Checked here once, so that a writer wrapped as a template argument still yields a plain
    // function pointer for the table.
    if (!dump.uidKnown)
        throw DumpError(QStringLiteral("The tag's identifier is not known (a raw dump carries none), and the file "
                                       "needs one"));
    return Write(dump);
}

QByteArray WriteOurTag(const TagDump &dump) {
    return IndentedJson(dump.ToJson());
}

QByteArray WriteOurCard(const CardDump &dump) {
    return IndentedJson(dump.ToJson());
}

QByteArray WriteRawTag(const TagDump &dump) {
    // The file has no field for the block size, so a tag with another size could not be cut into
    // its blocks again.
    if (dump.blockSize != Tag15693::BlockSize)
        throw DumpError(QStringLiteral("A raw tag dump holds blocks of %1 bytes; this tag's have %2")
                            .arg(Tag15693::BlockSize)
                            .arg(dump.blockSize));
    return dump.ToBin();
}

// Row order matters: a name takes the first row with its extension, and the first row is also the
// fallback. The "tag" row has no extension, so it must be asked for by name; its readEither takes
// a file as a tag even at a card image's size, where the "bin" row would take a card.
constexpr DumpFormatEntry Table[]{
    {DumpFormat::Quorvan, "quorvan", ".json", "ours", &ReadJson, &ReadJson, ReadJson, &WithIdentifier<&WriteOurTag>,
     &WriteOurCard},
    {DumpFormat::Proxmark, "proxmark", ".json", "the Proxmark3 client's", &ReadJson, &ReadJson, ReadJson,
     &WithIdentifier<&ProxmarkJsonFormat::Write>, &ProxmarkJsonFormat::Write},
    {DumpFormat::Flipper, "flipper", ".nfc", "Flipper Zero's", &FlipperNfcFormat::Read, &FlipperNfcFormat::Read,
     FlipperNfcFormat::Read, &WithIdentifier<&FlipperNfcFormat::Write>, &FlipperNfcFormat::Write},
    {DumpFormat::Raw, "bin", ".bin", "raw blocks", &ReadRawTag, &ReadCardImage, ReadRawBlocks, &WriteRawTag,
     &RawCardFormats::ToImage},
    {DumpFormat::CardImage, "mfd", ".mfd", "a raw card image", nullptr, &ReadCardImage, ReadCardImage, nullptr,
     &RawCardFormats::ToImage},
    {DumpFormat::Eml, "eml", ".eml", "a card image in text", nullptr, &ReadEml, ReadEml, nullptr,
     &RawCardFormats::ToEml},
    {DumpFormat::RawTag, "tag", "", "a tag's raw blocks", &ReadRawTag, nullptr, ReadRawTag, &WriteRawTag, nullptr},
};

static_assert(std::ranges::none_of(Table,
                                   [](const DumpFormatEntry &format) { return format.extension == LogExtension; }),
              "a dump format may not take the name of the station's log");
} // namespace

std::span<const DumpFormatEntry> DumpFormatTable() {
    return Table;
}
