#include "ndef/CardNdef.h"

#include "ndef/ApplicationDirectory.h"

#include <algorithm>
#include <vector>

namespace CardNdef {
namespace {
const std::size_t FirstDirectoryBlock = Card14443::AbsoluteBlock(0, 1);

Card14443::Block Required(const BlockSource &block, std::size_t number, bool ndefSector) {
    const std::optional<Card14443::Block> data = block(number, ndefSector);
    if (!data)
        throw MissingBlock{number};
    return *data;
}

std::vector<std::size_t> NdefSectors(ByteView directory) {
    try {
        return ApplicationDirectory::Parse(directory).NdefSectors();
    } catch (const NdefError &error) {
        throw DirectoryError(error);
    }
}

// The TLV blocks of the sectors' data blocks, read as far as the walk needs.
void ReadArea(const BlockSource &block, const std::vector<std::size_t> &sectors, Contents &contents) {
    std::vector<std::size_t> blocks;
    for (const std::size_t sector : sectors)
        for (std::size_t i = 0; i < ApplicationDirectory::DataBlocksPerSector; ++i)
            blocks.push_back(Card14443::AbsoluteBlock(sector, i));
    const std::size_t areaEnd = blocks.size() * Card14443::BlockSize;
    Tlv::Walk walk = Tlv::WalkArea(contents.area, 0, areaEnd);
    for (std::size_t next = 0; walk.needed > contents.area.size(); walk = Tlv::WalkArea(contents.area, 0, areaEnd)) {
        while (contents.area.size() < walk.needed) {
            const Card14443::Block data = Required(block, blocks[next++], true);
            contents.area.insert(contents.area.end(), data.begin(), data.end());
        }
    }
    contents.ndef = walk.ndef;
}
} // namespace

Contents Read(const BlockSource &block, bool unreadWhenMissing) {
    Contents contents;
    const std::optional<Card14443::Block> first = block(FirstDirectoryBlock, false);
    if (!first && unreadWhenMissing) {
        contents.noDirectory = NoDirectory::Unread;
        return contents;
    }
    if (!first)
        throw MissingBlock{FirstDirectoryBlock};
    Bytes directory(first->begin(), first->end());
    const Card14443::Block second = Required(block, FirstDirectoryBlock + 1, false);
    directory.insert(directory.end(), second.begin(), second.end());
    std::optional<std::uint8_t> generalPurposeByte;
    if (const std::optional<Card14443::Block> trailer =
            block(Card14443::AbsoluteBlock(0, Card14443::TrailerInSector), false))
        generalPurposeByte = (*trailer)[ApplicationDirectory::GeneralPurposeByte];
    if (ApplicationDirectory::Absent(directory, generalPurposeByte)) {
        const bool blank = std::ranges::all_of(directory, [](std::uint8_t b) { return b == 0; });
        contents.noDirectory = blank ? NoDirectory::Blank : NoDirectory::SaysNone;
        contents.generalPurposeByte = generalPurposeByte.value_or(0);
        return contents;
    }
    ReadArea(block, NdefSectors(directory), contents);
    return contents;
}
} // namespace CardNdef
