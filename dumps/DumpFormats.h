#pragma once

#include "dumps/AnyDump.h"
#include "dumps/DumpFormatTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Dump files by name, in the formats of DumpFormatTable. Decoding throws DumpError naming what is wrong; so does
// encoding a dump into a format that cannot hold it all, and either under a name of the station's log (.csv).
// The largest dump file taken: many times any tag's dump, however it is laid out. Readers read no further, so that
// an endless input (/dev/zero) is refused instead of filling the memory.
inline constexpr qint64 MaxDumpFileBytes = 64 * 1024;

// The format of a --from or --to value, as the table names them.
std::optional<DumpFormat> DumpFormatNamed(const QString &name);
QStringList DumpFormatNames();

// The extensions whose names pick a format that holds a tag (or a card), other than the JSON any name defaults to.
QStringList ExtensionsHolding(bool card);
// Every extension that picks a format, each once.
QStringList DumpExtensions();
// Each extension and the files it picks: ".json ours or the Proxmark3 client's (told apart by the content), …".
QString DumpExtensionsDescribed();

TagDump DecodeTagDump(const QString &fileName, const QByteArray &content);
QByteArray EncodeTagDump(const QString &fileName, const TagDump &dump);

// A .bin file is a raw card image here.
CardDump DecodeCardDump(const QString &fileName, const QByteArray &content);
QByteArray EncodeCardDump(const QString &fileName, const CardDump &dump);

// A tag or a card, as the content says; the format given or else the file name's. A raw file of 1024 bytes is taken
// as a card image.
AnyDump DecodeDump(const QString &fileName, const QByteArray &content, std::optional<DumpFormat> format = {});
QByteArray EncodeDump(const QString &fileName, const AnyDump &dump, std::optional<DumpFormat> format = {});

// Why no dump may be read from or written to a file of that name (the station's log); nothing when one may.
std::optional<QString> NameRefusesDumps(const QString &fileName);

// Why a file of that name would not open again as the format written into it (a tag's or a card's), as readers
// pick the format by the name; nothing when it would.
std::optional<QString> NameRefuses(const QString &fileName, DumpFormat written, bool card);
