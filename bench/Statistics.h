#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

// The sample at the given fraction of the sorted samples (nearest rank): 0.5 is the median, 0.99 the 99th
// percentile.
inline double Percentile(std::vector<double> samples, double fraction) {
    if (samples.empty())
        throw std::invalid_argument("No samples to take a percentile of");
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
    const auto at = samples.begin() + static_cast<std::ptrdiff_t>(std::clamp<std::size_t>(rank, 1, samples.size()) - 1);
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

inline double Median(std::vector<double> samples) {
    return Percentile(std::move(samples), 0.5);
}
