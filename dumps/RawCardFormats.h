#pragma once

#include "dumps/CardDump.h"

#include <QByteArray>

// A 1K sector card's blocks alone, as many tools write them: a raw image (.mfd, .bin) of the 64 blocks back to
// back, 1024 bytes, or an .eml file of one block a line in 32 hexadecimal digits. Neither holds an unknown block;
// the serial is read back from block 0 (4 bytes when its check byte follows, 7 otherwise).
namespace RawCardFormats {
inline constexpr std::size_t ImageSize = Card14443::BlockCount * Card14443::BlockSize;

// Throw DumpError naming what is wrong.
CardDump FromImage(const QByteArray &bytes);
CardDump FromEml(const QByteArray &text);
// Throw DumpError naming the unknown blocks.
QByteArray ToImage(const CardDump &dump);
QByteArray ToEml(const CardDump &dump);
} // namespace RawCardFormats
