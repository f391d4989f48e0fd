#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The byte stream of a serial port served over Telnet with the COM-port option: data in which every 0xFF is
// doubled, option negotiation (IAC WILL/WONT/DO/DONT option) and subnegotiation (IAC SB option ... IAC SE).
// Plain C++, so it can be fed from a buffer in tests.
namespace Telnet {
inline constexpr std::uint8_t Iac = 255;
inline constexpr std::uint8_t Dont = 254;
inline constexpr std::uint8_t Do = 253;
inline constexpr std::uint8_t Wont = 252;
inline constexpr std::uint8_t Will = 251;
inline constexpr std::uint8_t Sb = 250;
inline constexpr std::uint8_t Se = 240;

inline constexpr std::uint8_t BinaryOption = 0;
inline constexpr std::uint8_t SuppressGoAheadOption = 3;
inline constexpr std::uint8_t ComPortOption = 44;

using Bytes = std::vector<std::uint8_t>;

// The data as sent: each 0xFF doubled.
Bytes EscapeData(std::span<const std::uint8_t> data);
// IAC verb option.
Bytes Negotiate(std::uint8_t verb, std::uint8_t option);
// IAC SB COM-PORT-OPTION code value IAC SE, with 0xFF in the value doubled.
Bytes ComPortCommand(std::uint8_t code, std::span<const std::uint8_t> value);

struct Negotiation {
    std::uint8_t verb;
    std::uint8_t option;
};

struct Subnegotiation {
    std::uint8_t option;
    Bytes value; // after the option byte, 0xFF no longer doubled
};

// Splits what arrives into data and Telnet commands, whatever the chunks' boundaries. Commands other than
// negotiations and subnegotiations (NOP, GA...) carry nothing for a serial line and are dropped.
class Decoder {
public:
    struct Result {
        Bytes data;
        std::vector<Negotiation> negotiations;
        std::vector<Subnegotiation> subnegotiations;
    };

    Result Feed(std::span<const std::uint8_t> chunk);

private:
    enum class State { Data, Command, Option, Sub, SubCommand };
    static constexpr std::size_t LongestSubnegotiation = 256; // beyond it the rest is dropped

    void TakeCommand(std::uint8_t b);
    void TakeSubByte(std::uint8_t b, Result &result);

    State state = State::Data;
    std::uint8_t verb = 0;
    Bytes sub; // the subnegotiation being read: option first
};
} // namespace Telnet
