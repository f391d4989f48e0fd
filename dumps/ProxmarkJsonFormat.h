#pragma once

#include "dumps/AnyDump.h"

#include <QByteArray>
#include <QJsonObject>

// The Proxmark3 client's JSON dump: "FileType" names the kind and its version, "Card" the tag's or card's fields
// as hexadecimal strings, "blocks" the blocks keyed by number. An ISO15693 tag ("15693 v4"; "15693 v5" for 256
// blocks; the older "15693", "15693 v2" and "15693 v3" read, which carry no identifier) has its "uid" in wire
// order; a 1K sector card ("mfc v2"; "mfcard" and "mfc v3" read) has every block known.
namespace ProxmarkJsonFormat {
bool IsProxmarkJson(const QJsonObject &object);

// Throws DumpError naming what is wrong.
AnyDump Read(const QJsonObject &object);
QByteArray Write(const TagDump &dump);
// Throws DumpError naming the unknown blocks, which the file cannot hold.
QByteArray Write(const CardDump &dump);
} // namespace ProxmarkJsonFormat
