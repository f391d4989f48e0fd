#include "ndef/ApplicationDirectory.h"

#include "ndef/NdefError.h"

#include <algorithm>

namespace ApplicationDirectory {
namespace {
constexpr std::uint8_t Polynomial = 0x1D;
constexpr std::uint8_t Preset = 0xC7; // the bit-reversed E3 the application note names, for the shift to the left here
constexpr std::size_t Block1Offset = Card14443::BlockSize; // past block 0
} // namespace

std::uint8_t Crc(ByteView infoAndApplications) {
    std::uint8_t crc = Preset;
    for (const std::uint8_t byte : infoAndApplications) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t>(crc & 0x80 ? crc << 1 ^ Polynomial : crc << 1);
    }
    return crc;
}

std::vector<std::size_t> Directory::NdefSectors() const {
    std::vector<std::size_t> sectors;
    for (std::size_t sector = 1; sector < Card14443::Sectors; ++sector)
        if (applications[sector] == NdefApplication)
            sectors.push_back(sector);
    return sectors;
}

bool Absent(ByteView blocks, std::optional<std::uint8_t> generalPurposeByte) {
    if (std::ranges::all_of(blocks, [](std::uint8_t byte) { return byte == 0; }))
        return true;
    return generalPurposeByte && !(*generalPurposeByte & DirectoryAvailable) && blocks.size() == Size &&
           Crc(blocks.subspan(1)) != blocks[0];
}

Directory Parse(ByteView blocks) {
    if (blocks.size() != Size)
        throw NdefError(Block1Offset, NdefProblem::DirectoryCutShort);
    const std::uint8_t crc = Crc(blocks.subspan(1));
    if (crc != blocks[0])
        throw NdefError(Block1Offset, NdefProblem::DirectoryCheckByte, {HexByte(blocks[0]), HexByte(crc)});
    Directory directory;
    directory.info = blocks[1];
    for (std::size_t sector = 1; sector < Card14443::Sectors; ++sector)
        directory.applications[sector] = static_cast<std::uint16_t>(blocks[2 * sector] << 8 | blocks[2 * sector + 1]);
    return directory;
}
} // namespace ApplicationDirectory
