#pragma once

#include "dumps/AnyDump.h"

#include <QByteArray>

#include <span>
#include <string_view>

enum class DumpFormat { Quorvan, Proxmark, Flipper, Raw, CardImage, Eml, RawTag };

// One dump format: what it is called, the file names that pick it, and how it reads and writes a tag and a card.
// A reader gives the dump the file holds (a reader used for both kinds tells them apart by the content) and throws
// DumpError naming what is wrong; a writer throws DumpError naming what the format cannot hold. nullptr where the
// format holds no dump of that kind. readEither reads a file that may hold either kind, as convert and ndef show
// take one: where the content does not tell them apart, the rule that does.
struct DumpFormatEntry {
    DumpFormat id;
    std::string_view name;      // as --from and --to take it
    std::string_view extension; // the end of the file names that pick it; empty where only its name does
    std::string_view label;     // what its files are, as help describes them
    AnyDump (*readTag)(const QByteArray &content);
    AnyDump (*readCard)(const QByteArray &content);
    AnyDump (&readEither)(const QByteArray &content); // every format has one
    QByteArray (*writeTag)(const TagDump &dump);
    QByteArray (*writeCard)(const CardDump &dump);
};

// The station's programming log is a .csv file beside the dumps: no dump is read from or written to such a name.
inline constexpr std::string_view LogExtension = ".csv";

// Every format, in the order help lists them. A name picks the first format with its extension; a name with none
// of them picks the first format, our JSON.
std::span<const DumpFormatEntry> DumpFormatTable();
