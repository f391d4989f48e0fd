#include "ndef/CapabilityContainer.h"

#include "ndef/NdefError.h"

#include <algorithm>

const std::vector<CapabilityContainer::Feature> &CapabilityContainer::KnownFeatures() {
    static const std::vector<Feature> features{
        {0, "multiple block read"},
        {3, "lock block"},
        {4, "special frame"},
    };
    return features;
}

std::optional<CapabilityContainer> CapabilityContainer::Parse(ByteView memory) {
    if (memory.empty() || (memory[0] != ShortMagic && memory[0] != LongMagic))
        return std::nullopt;
    if (memory.size() <= FormByte)
        throw NdefError(memory.size(), NdefProblem::ContainerCutShort,
                        {std::to_string(ShortSize), std::to_string(memory.size())});
    CapabilityContainer cc;
    cc.magic = memory[0];
    cc.size = memory[FormByte] == 0 ? LongSize : ShortSize;
    if (memory.size() < cc.size)
        throw NdefError(memory.size(), NdefProblem::ContainerCutShort,
                        {std::to_string(cc.size), std::to_string(memory.size())});
    cc.bytes.assign(memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(cc.size));
    const std::uint8_t version = memory[1];
    cc.major = version >> 6;
    cc.minor = (version >> 4) & 3;
    cc.readAccess = (version >> 2) & 3;
    cc.writeAccess = version & 3;
    cc.features = memory[3];
    if (cc.major != SupportedMajor)
        throw NdefError(1, NdefProblem::ContainerVersion, {std::to_string(cc.major), std::to_string(cc.minor)});
    cc.mlen = cc.size == ShortSize ? memory[FormByte]
                                   : (std::size_t{memory[LongMlenOffset]} << 8) | memory[LongMlenOffset + 1];
    if (cc.MemoryBytes() <= cc.size)
        throw NdefError(cc.MlenOffset(), NdefProblem::ContainerNoRoom, {std::to_string(cc.MemoryBytes())});
    return cc;
}

CapabilityContainer CapabilityContainer::ForMemory(std::size_t memoryBytes) {
    CapabilityContainer cc;
    const bool longForm = memoryBytes > MaxShortMemory;
    cc.magic = longForm ? LongMagic : ShortMagic;
    cc.size = longForm ? LongSize : ShortSize;
    cc.mlen = std::min(memoryBytes, MaxLongMemory) / 8;
    const auto version = static_cast<std::uint8_t>(cc.major << 6 | (cc.minor & 3) << 4 | (cc.readAccess & 3) << 2 |
                                                   (cc.writeAccess & 3));
    if (longForm)
        cc.bytes = {cc.magic,
                    version,
                    0,
                    cc.features,
                    0,
                    0,
                    static_cast<std::uint8_t>(cc.mlen >> 8),
                    static_cast<std::uint8_t>(cc.mlen)};
    else
        cc.bytes = {cc.magic, version, static_cast<std::uint8_t>(cc.mlen), cc.features};
    return cc;
}

std::string CapabilityContainer::AccessText(std::uint8_t access) const {
    switch (access) {
    case 0:
        return "granted";
    case 3:
        return "denied";
    default:
        return "proprietary (" + std::to_string(access) + ")";
    }
}

std::vector<std::string> CapabilityContainer::FeatureNames() const {
    std::vector<std::string> names;
    for (std::uint8_t bit = 0; bit < 8; ++bit) {
        if (!(features & (1u << bit)))
            continue;
        const auto &known = KnownFeatures();
        const auto found = std::ranges::find(known, bit, &Feature::bit);
        names.push_back(found != known.end() ? found->name : "bit " + std::to_string(bit));
    }
    return names;
}
