#pragma once

#include "dumps/AnyDump.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Dump files by name. The extension says the format: .nfc Flipper Zero's NFC file, .eml and .mfd card formats,
// .bin raw blocks (a tag's, or a card image), anything else JSON: ours or the Proxmark3 client's, told apart by
// the content. Decoding throws DumpError naming what is wrong; so does encoding a dump into a format that cannot
// hold it all.
// The largest dump file taken: many times any tag's dump, however it is laid out. Readers read no further, so that
// an endless input (/dev/zero) is refused instead of filling the memory.
inline constexpr qint64 MaxDumpFileBytes = 64 * 1024;

// RawTag is the raw format read as a tag's blocks whatever its size: a tag of 256 blocks of 4 bytes is as large as a
// card image.
enum class DumpFormat { Quorvan, Proxmark, Flipper, Raw, CardImage, Eml, RawTag };

// The format of a --from or --to value: quorvan, proxmark, flipper, bin, mfd, eml, tag.
std::optional<DumpFormat> DumpFormatNamed(const QString &name);
QString DumpFormatNames();

TagDump DecodeTagDump(const QString &fileName, const QByteArray &content);
QByteArray EncodeTagDump(const QString &fileName, const TagDump &dump);

// A .bin file is a raw card image here.
CardDump DecodeCardDump(const QString &fileName, const QByteArray &content);
QByteArray EncodeCardDump(const QString &fileName, const CardDump &dump);

// A tag or a card, as the content says; the format given or else the file name's. A raw file of 1024 bytes is taken
// as a card image.
AnyDump DecodeDump(const QString &fileName, const QByteArray &content, std::optional<DumpFormat> format = {});
QByteArray EncodeDump(const QString &fileName, const AnyDump &dump, std::optional<DumpFormat> format = {});

// Why a file of that name would not open again as the format written into it (a tag's or a card's), as readers
// pick the format by the name; nothing when it would.
std::optional<QString> NameRefuses(const QString &fileName, DumpFormat written, bool card);

// JSON for a file, indented.
QByteArray IndentedJson(const QJsonObject &object);
