#include "board/SectorCard.h"

#include <algorithm>

namespace {
// The usual delivery setting: key A opens every block, key B may also be read with key A.
constexpr std::array<std::uint8_t, Card14443::AccessBitsSize> DeliveryAccessBits{0xFF, 0x07, 0x80, 0x69};
// After the serial and its check byte: SAK, ATQA and the maker's data.
constexpr std::array<std::uint8_t, Card14443::BlockSize - Card14443::SakOffset> MakerData{
    0x08, 0x04, 0x00, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};

using Card14443::IsTrailer;

SectorCard::Block MakerBlock(const SectorCard::SerialNumber &serial) {
    SectorCard::Block block{};
    std::ranges::copy(serial, block.begin());
    block[Card14443::CheckByteOffset] = Card14443::CheckByte(serial);
    std::ranges::copy(MakerData, block.begin() + Card14443::SakOffset);
    return block;
}

SectorCard::Block DeliveryTrailer(const SectorCard::Key &key) {
    SectorCard::Block block{};
    std::ranges::copy(key, Card14443::KeyAIn(block).begin());
    std::ranges::copy(DeliveryAccessBits, block.begin() + Card14443::AccessBitsOffset);
    std::ranges::copy(key, Card14443::KeyBIn(block).begin());
    return block;
}
} // namespace

SectorCard::SectorCard(const Key &initialKey, const SerialNumber &serial) {
    blocks[0] = MakerBlock(serial);
    for (std::size_t block = 0; block < BlockCount; ++block)
        if (IsTrailer(block))
            blocks[block] = DeliveryTrailer(initialKey);
}

SectorCard::SectorCard(const Key &initialKey, const SerialNumber &serial, const KnownBlocks &known)
    : SectorCard(initialKey, serial) {
    for (std::size_t block = 0; block < BlockCount; ++block)
        if (known[block])
            blocks[block] = *known[block];
}

SectorCard::SerialNumber SectorCard::Serial() const {
    SerialNumber serial{};
    std::copy_n(blocks[0].begin(), SerialSize, serial.begin());
    return serial;
}

bool SectorCard::Authenticates(std::size_t block, std::uint8_t keyType, std::span<const std::uint8_t> key) const {
    if (keyType != Card14443::KeyTypeA && keyType != Card14443::KeyTypeB)
        return false;
    return std::ranges::equal(key, Card14443::KeyIn(blocks[Card14443::TrailerOf(block)], keyType));
}

SectorCard::Block SectorCard::ReadBlock(std::size_t block) const {
    Block content = blocks[block];
    if (IsTrailer(block))
        std::ranges::fill(Card14443::KeyAIn(content), std::uint8_t{0});
    return content;
}

void SectorCard::WriteBlock(std::size_t block, std::span<const std::uint8_t, BlockSize> data) {
    std::ranges::copy(data, blocks[block].begin());
}
