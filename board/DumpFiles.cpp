#include "board/DumpFiles.h"

#include "board/Field.h"
#include "board/VirtualBoard.h"
#include "dumps/DumpError.h"
#include "dumps/DumpFormats.h"
#include "protocol/HexBytes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {
// A device or FIFO is refused unread: /dev/zero never ends, and a FIFO nobody writes to never starts.
QByteArray Content(const QString &path) {
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        throw DumpError(QStringLiteral("it is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DumpError(file.errorString());
    QByteArray content = file.read(MaxDumpFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw DumpError(file.errorString());
    if (content.size() > MaxDumpFileBytes)
        throw DumpError(QStringLiteral("it is larger than %1 bytes: no dump is that large").arg(MaxDumpFileBytes));
    return content;
}

VicinityTag::Uid TagUid(const TagDump &dump, const std::optional<VicinityTag::Uid> &uid) {
    if (uid)
        return *uid;
    return dump.uidKnown ? dump.uid : VirtualBoard::DefaultUid;
}

std::vector<std::uint8_t> Memory(const TagDump &dump) {
    std::vector<std::uint8_t> memory;
    for (const auto &block : dump.blocks)
        memory.insert(memory.end(), block.begin(), block.end());
    return memory;
}
} // namespace

namespace DumpFiles {
VicinityTag LoadTag(const QString &path, const std::optional<VicinityTag::Uid> &uid) {
    const TagDump dump = DecodeTagDump(path, Content(path));
    try {
        return VicinityTag(TagUid(dump, uid), {dump.dsfid, dump.afi, dump.icReference}, dump.blockSize, Memory(dump));
    } catch (const std::invalid_argument &error) {
        throw DumpError(QString::fromUtf8(error.what()));
    }
}

// A key A the dump does not know is not put on the card as zeros, a key it never had.
SectorCard LoadCard(const QString &path) {
    CardDump dump = DecodeCardDump(path, Content(path));
    dump.ForgetZeroKeysA();
    for (const std::size_t sector : dump.SectorsWithKeyAUnknown())
        std::ranges::copy(
            Field::NewCardKey(),
            Card14443::KeyAIn(*dump.blocks[Card14443::AbsoluteBlock(sector, Card14443::TrailerInSector)]).begin());
    const auto serial = ExactBytes<SectorCard::SerialSize>(dump.serial);
    if (!serial)
        throw DumpError(QStringLiteral("the board's cards have a serial number of %1 bytes, this one has %2")
                            .arg(SectorCard::SerialSize)
                            .arg(dump.serial.size()));
    if (dump.blocks.size() != SectorCard::BlockCount)
        throw DumpError(QStringLiteral("the board's cards have %1 blocks, this one has %2")
                            .arg(SectorCard::BlockCount)
                            .arg(dump.blocks.size()));
    SectorCard::KnownBlocks known{};
    std::ranges::copy(dump.blocks, known.begin());
    const SectorCard card(Field::NewCardKey(), *serial, known);
    if (card.Serial() != *serial)
        throw DumpError(QStringLiteral("block 0 does not start with the serial number %1")
                            .arg(QString::fromStdString(HexDigits(*serial))));
    return card;
}
} // namespace DumpFiles
