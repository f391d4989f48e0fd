#pragma once

#include <algorithm>
#include <array>
#include <string>

// The speeds of the board's serial line the tools offer, in baud, slowest first. The line always runs
// 8 data bits, no parity, 1 stop bit.
namespace LineSpeeds {
inline constexpr std::array All{4800, 9600, 19200, 57600};
// The speed both programs take when none is given: the window's preselected one.
inline constexpr int Default = 19200;
static_assert(std::ranges::find(All, Default) != All.end(), "the default speed is one the tools offer");

bool IsOffered(int baud);
// The speeds as a sentence names them: "4800, 9600, 19200 or 57600".
std::string Text();
} // namespace LineSpeeds
