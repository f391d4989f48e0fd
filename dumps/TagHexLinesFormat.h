#pragma once

#include "dumps/TagDump.h"

#include <QByteArray>

// A tag's blocks alone as text, one block a line in hexadecimal digits (.txt), block 0 first.
namespace TagHexLinesFormat {
// Throws DumpError naming the line that is wrong.
TagDump Read(const QByteArray &text);
QByteArray Write(const TagDump &dump);
} // namespace TagHexLinesFormat
