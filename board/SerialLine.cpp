/*
 * Owns the descriptors of a raw serial line and moves bytes over it. Two factories open a
 * pseudo-terminal or a device, put it in raw, non-blocking mode and return an object whose
 * destructor closes what it holds. Read takes what is waiting and returns at once, while Write
 * loops until the bytes are out and sleeps through StopSignal whenever the line is full, so that a
 * stop request can end it. The speed and format are asked from the terminal at each call and not
 * kept, so they follow what a client sets.
 */
#include "board/SerialLine.h"

#include "board/StopSignal.h"
#include "protocol/LineSpeeds.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {
// Marks a descriptor that is not held: a device has no client end, and a moved-from line has
// neither.
constexpr int NoFd = -1;

struct LineSpeed {
    int baud;
    speed_t code;
};
// The speeds a client may set on the line, the tool's and the other usual ones.
constexpr std::array<LineSpeed, 12> KnownSpeeds{{{300, B300},
                                                 {600, B600},
                                                 {1200, B1200},
                                                 {2400, B2400},
                                                 {4800, B4800},
                                                 {9600, B9600},
                                                 {19200, B19200},
                                                 {38400, B38400},
                                                 {57600, B57600},
                                                 {115200, B115200},
                                                 {230400, B230400},
                                                 {460800, B460800}}};
static_assert(std::ranges::all_of(LineSpeeds::All,
                                  [](int baud) {
                                      return std::ranges::find(KnownSpeeds, baud, &LineSpeed::baud) !=
                                             KnownSpeeds.end();
                                  }),
              "the line offers every speed the tools offer");

// Takes the error from errno, so it has to be called before another system call can overwrite it.
[[noreturn]] void ThrowSystemError(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Raw 8-bit bytes, no echo, no line editing, no modem control; a read returns as soon as a byte is there.
void MakeRaw(int fd, const std::string &path, const LineSpeed *speed) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        ThrowSystemError("Cannot read the line settings of " + path);
    cfmakeraw(&settings);
    // CREAD turns the receiver on, and CLOCAL makes the line ignore the modem's carrier signal.
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // A null speed leaves the speed as it is, which is what the pseudo-terminal wants: its client
    // chooses one.
    if (speed != nullptr)
        cfsetspeed(&settings, speed->code);
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        ThrowSystemError("Cannot set the line settings of " + path);
}

void MakeNonBlocking(int fd) {
    // F_SETFL replaces the status flags as a whole, so the present ones are fetched and O_NONBLOCK
    // is added to them.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
        ThrowSystemError("Cannot make the serial line non-blocking");
}
} // namespace

SerialLine SerialLine::OpenPseudoTerminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        ThrowSystemError("Cannot create a pseudo-terminal");
    // The object takes the descriptor before the next step that can throw, so that a failure below
    // closes it. The client end is stored in it at once for the same reason.
    SerialLine line(master, NoFd, {});
    // Both calls must come before the client end is opened, because a locked pseudo-terminal
    // refuses that.
    if (grantpt(master) != 0 || unlockpt(master) != 0)
        ThrowSystemError("Cannot unlock the pseudo-terminal");
    const char *clientPath = ptsname(master);
    if (clientPath == nullptr)
        ThrowSystemError("Cannot name the pseudo-terminal");
    // ptsname may return a static buffer that a later call overwrites, so the name is copied.
    line.devicePath = clientPath;
    line.clientEndFd = open(clientPath, O_RDWR | O_NOCTTY);
    if (line.clientEndFd < 0)
        ThrowSystemError("Cannot open " + line.devicePath);
    MakeRaw(line.clientEndFd, line.devicePath, nullptr);
    MakeNonBlocking(master);
    return line;
}

SerialLine SerialLine::OpenDevice(const std::string &path, int baud) {
    // This may be the end of the table; it is used only after the speed has passed the check
    // below. The static_assert above keeps every speed of LineSpeeds::All in the table.
    const auto *speed = std::ranges::find(KnownSpeeds, baud, &LineSpeed::baud);
    if (!LineSpeeds::IsOffered(baud))
        throw std::invalid_argument("Unsupported line speed " + std::to_string(baud));
    // O_NONBLOCK also keeps open from waiting for a carrier, since CLOCAL is not set yet.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        ThrowSystemError("Cannot open " + path);
    SerialLine line(fd, NoFd, path);
    MakeRaw(fd, path, speed);
    return line;
}

SerialLine::SerialLine(int lineFd, int clientEndFd, std::string devicePath)
    : lineFd(lineFd), clientEndFd(clientEndFd), devicePath(std::move(devicePath)) {}

// Leaves NoFd behind in the other line, so that its destructor closes nothing and each descriptor
// has one owner.
SerialLine::SerialLine(SerialLine &&other) noexcept
    : lineFd(std::exchange(other.lineFd, NoFd)), clientEndFd(std::exchange(other.clientEndFd, NoFd)),
      devicePath(std::move(other.devicePath)) {}

SerialLine::~SerialLine() {
    if (clientEndFd != NoFd)
        close(clientEndFd);
    if (lineFd != NoFd)
        close(lineFd);
}

termios SerialLine::Termios() const {
    termios settings{};
    if (tcgetattr(lineFd, &settings) != 0)
        ThrowSystemError("Cannot read the line settings of " + devicePath);
    return settings;
}

int SerialLine::Baud() const {
    const termios settings = Termios();
    const auto *speed = std::ranges::find(KnownSpeeds, cfgetispeed(&settings), &LineSpeed::code);
    return speed == KnownSpeeds.end() ? 0 : speed->baud;
}

std::string SerialLine::Settings() const {
    const termios settings = Termios();
    constexpr std::array<std::pair<tcflag_t, char>, 4> DataBits{{{CS5, '5'}, {CS6, '6'}, {CS7, '7'}, {CS8, '8'}}};
    // The table holds the four character sizes of termios, so the result is used without a check
    // for the end. Seven bits with PARENB but not PARODD, and CSTOPB, at 9600 baud come out as
    // "9600 7E2".
    const char data = std::ranges::find(DataBits, settings.c_cflag & CSIZE, &std::pair<tcflag_t, char>::first)->second;
    const char parity = (settings.c_cflag & PARENB) == 0 ? 'N' : (settings.c_cflag & PARODD) != 0 ? 'O' : 'E';
    const char stop = (settings.c_cflag & CSTOPB) != 0 ? '2' : '1';
    return std::to_string(Baud()) + ' ' + data + parity + stop;
}

std::size_t SerialLine::Read(std::span<std::uint8_t> buffer) {
    const ssize_t count = read(lineFd, buffer.data(), buffer.size());
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    if (count < 0)
        ThrowSystemError("Reading " + devicePath + " failed");
    // On a non-blocking line "nothing waiting" is EAGAIN, so a count of 0 means the end of the
    // line. The buffer must have room for at least one byte, as a read of zero bytes can return 0
    // too.
    if (count == 0)
        throw std::runtime_error("The serial line " + devicePath + " was closed");
    return static_cast<std::size_t>(count);
}

void SerialLine::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(lineFd, bytes.data(), bytes.size());
        if (count >= 0) {
            // The line may take only a part: of 20 bytes with 12 taken, the last 8 go into the
            // next round.
            bytes = bytes.subspan(static_cast<std::size_t>(count));
        } else if (errno == EAGAIN) {
            // The wait has no timeout, but another signal can also end it with false. Only a stop
            // gives up the remaining bytes; otherwise the write is tried again.
            if (!StopSignal::WaitFor(lineFd, POLLOUT, std::nullopt) && StopSignal::Requested())
                return;
        } else if (errno != EINTR) {
            ThrowSystemError("Writing " + devicePath + " failed");
        }
    }
}
