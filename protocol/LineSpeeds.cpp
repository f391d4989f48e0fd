#include "protocol/LineSpeeds.h"

#include <algorithm>

namespace LineSpeeds {
bool IsOffered(int baud) {
    return std::ranges::find(All, baud) != All.end();
}

std::string Text() {
    std::string text;
    for (std::size_t i = 0; i < All.size(); ++i) {
        if (i > 0)
            text += i + 1 == All.size() ? " or " : ", ";
        text += std::to_string(All[i]);
    }
    return text;
}
} // namespace LineSpeeds
