#pragma once

#include <chrono>

// A reply's time-out through a port on the network allows this many round trips beyond the line's own time, and
// at least the floor: the network's delay varies from one exchange to the next.
namespace NetworkAllowance {
inline constexpr int RoundTrips = 3;
inline constexpr std::chrono::milliseconds Floor{100};
} // namespace NetworkAllowance
