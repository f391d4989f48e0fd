#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The floor for a round trip: a plain POSIX write-then-read loop on the board's device, with nothing
// between the bytes and the program but the terminal driver.
class RawExchange {
public:
    explicit RawExchange(const std::string &devicePath);
    ~RawExchange();
    RawExchange(const RawExchange &) = delete;
    RawExchange &operator=(const RawExchange &) = delete;

    // Writes the request and reads until its reply frame is complete; returns the reply as read. Used to
    // learn the reply, outside any timing.
    std::vector<std::uint8_t> LearnReply(std::span<const std::uint8_t> request);
    // Writes the request and reads exactly reply.size() bytes into reply.
    void Exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);

private:
    void WriteAll(std::span<const std::uint8_t> bytes);
    std::size_t ReadSome(std::span<std::uint8_t> buffer);

    int fd;
    std::string path;
};
