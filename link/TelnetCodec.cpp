#include "link/TelnetCodec.h"

namespace Telnet {

Bytes EscapeData(std::span<const std::uint8_t> data) {
    Bytes escaped;
    escaped.reserve(data.size());
    for (const std::uint8_t b : data) {
        escaped.push_back(b);
        if (b == Iac)
            escaped.push_back(Iac);
    }
    return escaped;
}

Bytes Negotiate(std::uint8_t verb, std::uint8_t option) {
    return {Iac, verb, option};
}

Bytes ComPortCommand(std::uint8_t code, std::span<const std::uint8_t> value) {
    Bytes command{Iac, Sb, ComPortOption, code};
    const Bytes escaped = EscapeData(value);
    command.insert(command.end(), escaped.begin(), escaped.end());
    command.insert(command.end(), {Iac, Se});
    return command;
}

Decoder::Result Decoder::Feed(std::span<const std::uint8_t> chunk) {
    Result result;
    for (const std::uint8_t b : chunk) {
        switch (state) {
        case State::Data:
            if (b == Iac)
                state = State::Command;
            else
                result.data.push_back(b);
            break;
        case State::Command:
            if (b == Iac) {
                result.data.push_back(Iac);
                state = State::Data;
            } else {
                TakeCommand(b);
            }
            break;
        case State::Option:
            result.negotiations.push_back({verb, b});
            state = State::Data;
            break;
        case State::Sub:
        case State::SubCommand:
            TakeSubByte(b, result);
            break;
        }
    }
    return result;
}

void Decoder::TakeCommand(std::uint8_t b) {
    switch (b) {
    case Will:
    case Wont:
    case Do:
    case Dont:
        verb = b;
        state = State::Option;
        break;
    case Sb:
        sub.clear();
        state = State::Sub;
        break;
    default:
        state = State::Data;
        break;
    }
}

void Decoder::TakeSubByte(std::uint8_t b, Result &result) {
    if (state == State::Sub) {
        if (b == Iac)
            state = State::SubCommand;
        else if (sub.size() < LongestSubnegotiation)
            sub.push_back(b);
        return;
    }
    if (b == Iac) { // a doubled 0xFF inside the subnegotiation
        if (sub.size() < LongestSubnegotiation)
            sub.push_back(Iac);
        state = State::Sub;
        return;
    }
    // IAC SE ends it; any other command after IAC ends it too, broken, and is itself taken as a command.
    if (b == Se && !sub.empty())
        result.subnegotiations.push_back({sub.front(), Bytes(sub.begin() + 1, sub.end())});
    sub.clear();
    state = State::Data;
    if (b != Se)
        TakeCommand(b);
}

} // namespace Telnet
