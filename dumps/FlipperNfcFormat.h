#pragma once

#include "dumps/AnyDump.h"

#include <QByteArray>

// Flipper Zero's NFC device file (.nfc): "Key: value" lines, bytes as hexadecimal pairs with blanks between.
// It holds an ISO15693 tag (device type ISO15693-3 or SLIX; ISO15693 in files of before version 4), whose
// identifier it writes E0 first, the reverse of wire order; or a 1K sector card (Mifare Classic), whose
// unknown bytes it writes as "??". A block with any unknown byte is read as an unknown block.
namespace FlipperNfcFormat {
// Throws DumpError naming what is wrong.
AnyDump Read(const QByteArray &text);
QByteArray Write(const TagDump &dump);
// Throws DumpError when neither the dump nor its block 0 gives the card's ATQA and SAK, which the file needs.
QByteArray Write(const CardDump &dump);
} // namespace FlipperNfcFormat
