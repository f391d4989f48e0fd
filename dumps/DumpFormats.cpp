#include "dumps/DumpFormats.h"

#include "dumps/DumpError.h"
#include "dumps/FlipperNfcFormat.h"
#include "dumps/JsonFields.h"
#include "dumps/ProxmarkJsonFormat.h"
#include "dumps/RawCardFormats.h"

#include <QJsonDocument>

namespace {
enum class Kind { Tag, Card, Either };

struct NamedFormat {
    const char *name;
    DumpFormat format;
};
constexpr NamedFormat FormatNames[]{{"quorvan", DumpFormat::Quorvan}, {"proxmark", DumpFormat::Proxmark},
                                    {"flipper", DumpFormat::Flipper}, {"bin", DumpFormat::Raw},
                                    {"mfd", DumpFormat::CardImage},   {"eml", DumpFormat::Eml},
                                    {"tag", DumpFormat::RawTag}};

DumpFormat FormatOfName(const QString &fileName) {
    const auto endsWith = [&fileName](const char *extension) {
        return fileName.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
    };
    if (endsWith(".nfc"))
        return DumpFormat::Flipper;
    if (endsWith(".eml"))
        return DumpFormat::Eml;
    if (endsWith(".mfd"))
        return DumpFormat::CardImage;
    if (endsWith(".bin"))
        return DumpFormat::Raw;
    return DumpFormat::Quorvan; // JSON, ours or the Proxmark3 client's
}

QString NameOf(DumpFormat format) {
    for (const NamedFormat &named : FormatNames)
        if (named.format == format)
            return QLatin1String(named.name);
    Q_UNREACHABLE();
    return {};
}

// Whether a reader that picks the format by the file's name opens a file written in the format given.
bool NameReads(DumpFormat byName, DumpFormat written, bool card) {
    switch (written) {
    case DumpFormat::Proxmark: // JSON as ours is, told apart by the content
        return byName == DumpFormat::Quorvan;
    case DumpFormat::CardImage: // a .bin of 1024 bytes is read as a card image
        return byName == DumpFormat::CardImage || byName == DumpFormat::Raw;
    case DumpFormat::Raw:
        return byName == DumpFormat::Raw || (card && byName == DumpFormat::CardImage);
    case DumpFormat::RawTag:
        return byName == DumpFormat::Raw;
    default:
        return byName == written;
    }
}

AnyDump DecodeJson(const QByteArray &content) {
    const QJsonObject object = DumpObject(content);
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

AnyDump DecodeRaw(const QByteArray &content, Kind kind) {
    const bool card = kind == Kind::Card ||
                      (kind == Kind::Either && static_cast<std::size_t>(content.size()) == RawCardFormats::ImageSize);
    if (card)
        return RawCardFormats::FromImage(content);
    return TagDump::FromBin(content);
}

AnyDump Decode(DumpFormat format, const QByteArray &content, Kind kind) {
    switch (format) {
    case DumpFormat::Quorvan:
    case DumpFormat::Proxmark:
        return DecodeJson(content);
    case DumpFormat::Flipper:
        return FlipperNfcFormat::Read(content);
    case DumpFormat::Raw:
        return DecodeRaw(content, kind);
    case DumpFormat::CardImage:
        return RawCardFormats::FromImage(content);
    case DumpFormat::Eml:
        return RawCardFormats::FromEml(content);
    case DumpFormat::RawTag:
        return TagDump::FromBin(content);
    }
    Q_UNREACHABLE();
    return {};
}

template <typename Dump> Dump Only(AnyDump dump) {
    if (!std::holds_alternative<Dump>(dump))
        Malformed(std::holds_alternative<CardDump>(dump) ? QStringLiteral("it holds a sector card, not a tag")
                                                         : QStringLiteral("it holds a tag, not a sector card"));
    return std::get<Dump>(std::move(dump));
}

QByteArray EncodeTag(const TagDump &dump, DumpFormat format) {
    if (!dump.uidKnown && format != DumpFormat::Raw && format != DumpFormat::RawTag)
        throw DumpError(QStringLiteral("The tag's identifier is not known (a raw dump carries none), and the file "
                                       "needs one"));
    switch (format) {
    case DumpFormat::Quorvan:
        return IndentedJson(dump.ToJson());
    case DumpFormat::Proxmark:
        return ProxmarkJsonFormat::Write(dump);
    case DumpFormat::Flipper:
        return FlipperNfcFormat::Write(dump);
    case DumpFormat::Raw:
    case DumpFormat::RawTag:
        if (dump.blockSize != Tag15693::BlockSize)
            throw DumpError(QStringLiteral("A raw tag dump holds blocks of %1 bytes; this tag's have %2")
                                .arg(Tag15693::BlockSize)
                                .arg(dump.blockSize));
        return dump.ToBin();
    case DumpFormat::CardImage:
        throw DumpError(QStringLiteral("A raw card image (.mfd) holds a sector card, not a tag"));
    case DumpFormat::Eml:
        throw DumpError(QStringLiteral("An .eml file holds a sector card, not a tag"));
    }
    Q_UNREACHABLE();
    return {};
}

QByteArray EncodeCard(const CardDump &dump, DumpFormat format) {
    switch (format) {
    case DumpFormat::Quorvan:
        return IndentedJson(dump.ToJson());
    case DumpFormat::Proxmark:
        return ProxmarkJsonFormat::Write(dump);
    case DumpFormat::Flipper:
        return FlipperNfcFormat::Write(dump);
    case DumpFormat::Raw:
    case DumpFormat::CardImage:
        return RawCardFormats::ToImage(dump);
    case DumpFormat::Eml:
        return RawCardFormats::ToEml(dump);
    case DumpFormat::RawTag:
        throw DumpError(QStringLiteral("Raw tag blocks (--to tag) hold a tag, not a sector card"));
    }
    Q_UNREACHABLE();
    return {};
}
} // namespace

std::optional<DumpFormat> DumpFormatNamed(const QString &name) {
    for (const NamedFormat &named : FormatNames)
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return named.format;
    return std::nullopt;
}

QString DumpFormatNames() {
    QStringList names;
    for (const NamedFormat &named : FormatNames)
        names << QLatin1String(named.name);
    return names.join(QStringLiteral(", "));
}

TagDump DecodeTagDump(const QString &fileName, const QByteArray &content) {
    return Only<TagDump>(Decode(FormatOfName(fileName), content, Kind::Tag));
}

QByteArray EncodeTagDump(const QString &fileName, const TagDump &dump) {
    return EncodeTag(dump, FormatOfName(fileName));
}

CardDump DecodeCardDump(const QString &fileName, const QByteArray &content) {
    return Only<CardDump>(Decode(FormatOfName(fileName), content, Kind::Card));
}

QByteArray EncodeCardDump(const QString &fileName, const CardDump &dump) {
    return EncodeCard(dump, FormatOfName(fileName));
}

AnyDump DecodeDump(const QString &fileName, const QByteArray &content, std::optional<DumpFormat> format) {
    return Decode(format.value_or(FormatOfName(fileName)), content, Kind::Either);
}

QByteArray EncodeDump(const QString &fileName, const AnyDump &dump, std::optional<DumpFormat> format) {
    const DumpFormat chosen = format.value_or(FormatOfName(fileName));
    if (const auto *tag = std::get_if<TagDump>(&dump))
        return EncodeTag(*tag, chosen);
    return EncodeCard(std::get<CardDump>(dump), chosen);
}

std::optional<QString> NameRefuses(const QString &fileName, DumpFormat written, bool card) {
    const DumpFormat byName = FormatOfName(fileName);
    if (NameReads(byName, written, card))
        return std::nullopt;
    return QStringLiteral("its name is read as %1, not as the %2 format written into it, so no reader would open it; "
                          "give it a name of that format")
        .arg(NameOf(byName), NameOf(written));
}

QByteArray IndentedJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
