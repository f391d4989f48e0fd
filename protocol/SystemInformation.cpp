#include "protocol/SystemInformation.h"

namespace {
// The memory size's second byte holds the block size less one in its low five bits.
constexpr std::uint8_t BlockSizeMask = 0x1F;

// Reads the fields in order, failing once a field runs past the end.
class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> bytes) : rest(bytes) {}

    std::optional<std::uint8_t> Byte() {
        if (rest.empty())
            return std::nullopt;
        const std::uint8_t b = rest.front();
        rest = rest.subspan(1);
        return b;
    }
    std::optional<std::span<const std::uint8_t>> Bytes(std::size_t count) {
        if (rest.size() < count)
            return std::nullopt;
        const auto taken = rest.first(count);
        rest = rest.subspan(count);
        return taken;
    }
    bool AtEnd() const { return rest.empty(); }

private:
    std::span<const std::uint8_t> rest;
};
} // namespace

std::vector<std::uint8_t> SystemInformation::Encode() const {
    constexpr std::size_t MostBytes = 1 + Tag15693::UidSize + 5;
    std::vector<std::uint8_t> out;
    out.reserve(MostBytes);
    out.push_back(flags);
    out.insert(out.end(), uid.begin(), uid.end());
    if (dsfid)
        out.push_back(*dsfid);
    if (afi)
        out.push_back(*afi);
    if (blockCount && blockSize) {
        out.push_back(static_cast<std::uint8_t>(*blockCount - 1));
        out.push_back(static_cast<std::uint8_t>(*blockSize - 1));
    }
    if (icReference)
        out.push_back(*icReference);
    return out;
}

std::optional<SystemInformation> SystemInformation::Parse(std::span<const std::uint8_t> bytes) {
    FieldReader reader(bytes);
    SystemInformation info;
    const auto flags = reader.Byte();
    const auto uid = reader.Bytes(Tag15693::UidSize);
    if (!flags || !uid)
        return std::nullopt;
    info.flags = *flags;
    info.uid = *ExactBytes<Tag15693::UidSize>(*uid);

    bool complete = true;
    const auto readIf = [&](std::uint8_t flag) -> std::optional<std::uint8_t> {
        if (!(info.flags & flag))
            return std::nullopt;
        const auto b = reader.Byte();
        complete = complete && b.has_value();
        return b;
    };
    info.dsfid = readIf(HasDsfid);
    info.afi = readIf(HasAfi);
    if (const auto count = readIf(HasMemorySize)) {
        const auto size = readIf(HasMemorySize);
        info.blockCount = *count + std::size_t{1};
        if (size)
            info.blockSize = (*size & BlockSizeMask) + std::size_t{1};
    }
    info.icReference = readIf(HasIcReference);
    if (!complete || !reader.AtEnd())
        return std::nullopt;
    return info;
}
