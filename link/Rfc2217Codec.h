#pragma once

#include "link/TelnetCodec.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The client's side of a serial port served over Telnet with the COM-port option (RFC 2217): the options it
// negotiates, the commands that set the line's speed and format on the far side and purge its buffers, and the
// server's answers. It reads and writes no connection: what it takes arrives from whoever does, and what it has to
// send it hands back as bytes. All it holds is one connection's: a new one starts from a new client. Plain C++, so it
// can be fed from a buffer in tests.
namespace Rfc2217 {
// The line's format as the COM-port option writes it: each value is its code on the wire.
enum class Parity : std::uint8_t { None = 1, Odd = 2, Even = 3, Mark = 4, Space = 5 };
enum class StopBits : std::uint8_t { One = 1, Two = 2, OneAndHalf = 3 };

struct Line {
    std::uint32_t baudRate = 9600;
    std::uint8_t dataBits = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
};

// A line setting the server set otherwise than asked: its name for the operator, and both values as text.
struct Mismatch {
    std::string name;
    std::string asked;
    std::string set;
};

class Client {
public:
    // What arrived, split: the data for the reader, and what has to be sent back (answers to the server's requests).
    struct Taken {
        Telnet::Bytes data;
        Telnet::Bytes answer;
    };

    // Our offer: we send COM-port commands, and binary data and no go-aheads both ways.
    Telnet::Bytes Offer();
    Taken Take(std::span<const std::uint8_t> chunk);

    bool ComPortAccepted() const { return localOn[Telnet::ComPortOption]; }
    bool ComPortRefused() const { return comPortRefused; }

    // Sets the line: its speed and format, waited on (see LineAnswered); flow control off and the modem lines on,
    // as a local port sets them, not waited on, since a server in front of a pseudo-terminal refuses to change them
    // and the board needs none of them; and both of the server's buffers purged.
    Telnet::Bytes SetLine(const Line &line);
    // Whether the server answered every setting of the last SetLine.
    bool LineAnswered() const;
    // The first setting the server set otherwise than asked, once it answered them all.
    std::optional<Mismatch> LineMismatch() const;

    // Asks the server to drop what it received from the line and has not sent yet.
    static Telnet::Bytes PurgeReceived();
    // Data for the line, as the Telnet stream carries it.
    static Telnet::Bytes Data(std::span<const std::uint8_t> bytes) { return Telnet::EscapeData(bytes); }

private:
    struct Setting {
        std::uint8_t command;
        const char *name;
        Telnet::Bytes value;
    };
    static std::vector<Setting> SettingsOf(const Line &line);

    void Answer(const Telnet::Negotiation &negotiation, Telnet::Bytes &answer);

    Telnet::Decoder decoder;
    std::bitset<256> localOn, remoteOn;  // options in force on our side and on the server's
    std::bitset<256> willAsked, doAsked; // our requests not answered yet
    bool comPortRefused = false;
    std::map<std::uint8_t, Telnet::Bytes> answers; // the server's last answer to each COM-port command
    std::vector<Setting> asked;                    // the line settings asked for last
};
} // namespace Rfc2217
