#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <termios.h>

// The serial line the board answers on, carrying raw bytes both ways: a pseudo-terminal the board makes
// itself, whose other end the tool opens as its serial port, or a real serial device.
class SerialLine {
public:
    // Throw std::system_error when the line cannot be opened.
    static SerialLine OpenPseudoTerminal();
    // A device serves at one of the speeds the tools offer; throws std::invalid_argument for another.
    static SerialLine OpenDevice(const std::string &path, int baud);

    SerialLine(SerialLine &&other) noexcept;
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;
    SerialLine &operator=(SerialLine &&) = delete;
    ~SerialLine();

    // The device a client opens: the pseudo-terminal's other end, or the device itself.
    const std::string &path() const { return devicePath; }
    int fd() const { return lineFd; }

    // The speed the line is set to in baud (on a pseudo-terminal, as its client set it); 0 when it is not
    // one of the usual speeds. Throws std::system_error when the settings cannot be read.
    int Baud() const;
    // The line's settings as a client set them: speed, data bits, parity and stop bits, "57600 8N1" (a speed
    // outside the usual ones as 0). Throws std::system_error when they cannot be read.
    std::string Settings() const;

    // Reads the bytes waiting, up to the buffer's size; 0 when none are. Throws when the line is gone.
    std::size_t Read(std::span<std::uint8_t> buffer);
    // Writes every byte, waiting while the line is full; gives up when a stop is requested.
    void Write(std::span<const std::uint8_t> bytes);

private:
    SerialLine(int lineFd, int clientEndFd, std::string devicePath);
    termios Termios() const;

    int lineFd;
    // The board keeps the pseudo-terminal's client end open itself, so that the line stays up while no
    // client has it open and a client can close and reopen it at will.
    int clientEndFd;
    std::string devicePath;
};
