#include "protocol/Stuffing.h"

#include "protocol/Frame.h"

void AppendStuffed(std::vector<std::uint8_t> &out, std::uint8_t b) {
    if (Frame::IsSpecial(b))
        out.push_back(Frame::DLE);
    out.push_back(b);
}

void AppendStuffed(std::vector<std::uint8_t> &out, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes)
        AppendStuffed(out, b);
}
