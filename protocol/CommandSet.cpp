#include "protocol/CommandSet.h"

#include <algorithm>

namespace {
constexpr std::uint8_t NoErrorFlags = 0x00;
constexpr std::size_t CardKeyOffset = 2; // after the block number and the key type

void Append(std::vector<std::uint8_t> &out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

template <std::size_t N> std::array<std::uint8_t, N> Field(std::span<const std::uint8_t> payload, std::size_t offset) {
    std::array<std::uint8_t, N> out{};
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
    return out;
}

std::span<const std::uint8_t> After(std::span<const std::uint8_t> payload, std::size_t skipped) {
    return payload.size() > skipped ? payload.subspan(skipped) : std::span<const std::uint8_t>();
}
} // namespace

std::vector<std::uint8_t> CardBlockRead::Payload() const {
    std::vector<std::uint8_t> out{block, keyType};
    Append(out, key);
    return out;
}

CardBlockRead CardBlockRead::From(std::span<const std::uint8_t> payload) {
    return {payload[0], payload[1], Field<Card14443::KeySize>(payload, CardKeyOffset)};
}

std::vector<std::uint8_t> CardBlockWrite::Payload() const {
    std::vector<std::uint8_t> out = access.Payload();
    Append(out, data);
    return out;
}

CardBlockWrite CardBlockWrite::From(std::span<const std::uint8_t> payload) {
    return {CardBlockRead::From(payload), Field<Card14443::BlockSize>(payload, CardBlockRead::Size)};
}

std::vector<std::uint8_t> TagBlocksRead::Payload() const {
    std::vector<std::uint8_t> out(uid.begin(), uid.end());
    out.push_back(first);
    out.push_back(count);
    return out;
}

TagBlocksRead TagBlocksRead::From(std::span<const std::uint8_t> payload) {
    return {Field<Tag15693::UidSize>(payload, 0), payload[Tag15693::UidSize], payload[Tag15693::UidSize + 1]};
}

std::optional<std::size_t> TagBlocksRead::ShorterRun(std::uint8_t status, std::size_t count) {
    if (status != Status::TooManyBlocks || count <= 1)
        return std::nullopt;
    return count / 2;
}

std::vector<std::uint8_t> TagBlockWrite::Payload() const {
    std::vector<std::uint8_t> out(uid.begin(), uid.end());
    out.push_back(block);
    Append(out, data);
    return out;
}

TagBlockWrite TagBlockWrite::From(std::span<const std::uint8_t> payload) {
    return {Field<Tag15693::UidSize>(payload, 0), payload[Tag15693::UidSize],
            Field<Tag15693::BlockSize>(payload, Tag15693::UidSize + 1)};
}

TagInfoRead TagInfoRead::From(std::span<const std::uint8_t> payload) {
    return {Field<Tag15693::UidSize>(payload, 0)};
}

namespace ReplyLayout {
std::span<const std::uint8_t> TagSerial(std::span<const std::uint8_t> payload) {
    return After(payload, TagSerialSkipped);
}

std::span<const std::uint8_t> TagBlocks(std::span<const std::uint8_t> payload) {
    return After(payload, TagBlocksSkipped);
}

std::vector<std::uint8_t> TagSerialReply(std::uint8_t dsfid, const Tag15693::Uid &uid) {
    std::vector<std::uint8_t> out{NoErrorFlags, dsfid};
    Append(out, uid);
    return out;
}

std::vector<std::uint8_t> TagBlocksReply(std::span<const std::uint8_t> blocks) {
    std::vector<std::uint8_t> out{NoErrorFlags};
    Append(out, blocks);
    return out;
}
} // namespace ReplyLayout
