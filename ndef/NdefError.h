#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// Bytes read from a tag or card that do not hold what the layouts say: where, counted in bytes from the start of
// the memory decoded, and what is wrong there.
class NdefError : public std::runtime_error {
public:
    NdefError(std::size_t offset, const std::string &problem)
        : std::runtime_error("offset " + std::to_string(offset) + ": " + problem), offset(offset), problem(problem) {}

    std::size_t offset;
    std::string problem;
};
