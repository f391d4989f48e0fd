#include "RawExchange.h"

#include "link/ReceiveAssembler.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr std::size_t LearnChunk = 256;

[[noreturn]] void ThrowSystemError(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), what);
}
} // namespace

RawExchange::RawExchange(const std::string &devicePath)
    : fd(open(devicePath.c_str(), O_RDWR | O_NOCTTY)), path(devicePath) {
    if (fd < 0)
        ThrowSystemError("Cannot open " + path);
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        close(fd);
        ThrowSystemError("Cannot read the line settings of " + path);
    }
    cfmakeraw(&settings);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        close(fd);
        ThrowSystemError("Cannot set the line settings of " + path);
    }
}

RawExchange::~RawExchange() {
    close(fd);
}

void RawExchange::WriteAll(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR)
            ThrowSystemError("Writing " + path + " failed");
        if (written > 0)
            bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

std::size_t RawExchange::ReadSome(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count > 0)
            return static_cast<std::size_t>(count);
        if (count == 0)
            throw std::runtime_error("The device " + path + " was closed");
        if (errno != EINTR)
            ThrowSystemError("Reading " + path + " failed");
    }
}

std::vector<std::uint8_t> RawExchange::LearnReply(std::span<const std::uint8_t> request) {
    WriteAll(request);
    ReceiveAssembler assembler;
    std::vector<std::uint8_t> reply;
    std::array<std::uint8_t, LearnChunk> chunk{};
    while (true) {
        const auto bytes = std::span(chunk).first(ReadSome(chunk));
        reply.insert(reply.end(), bytes.begin(), bytes.end());
        if (!assembler.Feed(bytes).empty())
            return reply;
    }
}

void RawExchange::Exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
    WriteAll(request);
    while (!reply.empty())
        reply = reply.subspan(ReadSome(reply));
}
