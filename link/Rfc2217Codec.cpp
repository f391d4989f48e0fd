#include "link/Rfc2217Codec.h"

#include <algorithm>
#include <array>

namespace Rfc2217 {
namespace {
// The COM-port option's commands; a server answers each with its code plus ServerAnswer.
namespace Command {
constexpr std::uint8_t SetBaudRate = 1;
constexpr std::uint8_t SetDataSize = 2;
constexpr std::uint8_t SetParity = 3;
constexpr std::uint8_t SetStopSize = 4;
constexpr std::uint8_t SetControl = 5;
constexpr std::uint8_t PurgeData = 12;
constexpr std::uint8_t ServerAnswer = 100;
} // namespace Command

// SET-CONTROL's values a local port's opening sets: no flow control, DTR on, RTS on.
constexpr std::array<std::uint8_t, 3> OpeningControls{1, 8, 11};
// PURGE-DATA's values.
constexpr std::uint8_t PurgeReceivedBuffer = 1;
constexpr std::uint8_t PurgeBothBuffers = 3;

// The options each side may have on: binary data both ways, no go-aheads, and we send COM-port commands.
constexpr std::array OurOptions{Telnet::BinaryOption, Telnet::SuppressGoAheadOption, Telnet::ComPortOption};
constexpr std::array ServerOptions{Telnet::BinaryOption, Telnet::SuppressGoAheadOption};

bool Offers(std::span<const std::uint8_t> options, std::uint8_t option) {
    return std::ranges::find(options, option) != options.end();
}

void Append(Telnet::Bytes &to, const Telnet::Bytes &bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

Telnet::Bytes BigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A value as the operator reads it: a speed as its number, a code as its bytes in decimal.
std::string ValueText(const Telnet::Bytes &value) {
    if (value.size() == 4)
        return std::to_string((std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                              (std::uint32_t{value[2]} << 8) | value[3]);
    std::string text;
    for (const std::uint8_t b : value)
        text += (text.empty() ? "" : " ") + std::to_string(b);
    return text.empty() ? "nothing" : text;
}
} // namespace

Telnet::Bytes Client::Offer() {
    willAsked.set(Telnet::ComPortOption);
    Telnet::Bytes offer = Telnet::Negotiate(Telnet::Will, Telnet::ComPortOption);
    for (const std::uint8_t option : {Telnet::BinaryOption, Telnet::SuppressGoAheadOption}) {
        willAsked.set(option);
        doAsked.set(option);
        Append(offer, Telnet::Negotiate(Telnet::Will, option));
        Append(offer, Telnet::Negotiate(Telnet::Do, option));
    }
    return offer;
}

Client::Taken Client::Take(std::span<const std::uint8_t> chunk) {
    Telnet::Decoder::Result result = decoder.Feed(chunk);
    Taken taken{std::move(result.data), {}};
    for (const Telnet::Negotiation &negotiation : result.negotiations)
        Answer(negotiation, taken.answer);
    for (const Telnet::Subnegotiation &sub : result.subnegotiations)
        if (sub.option == Telnet::ComPortOption && !sub.value.empty())
            answers[sub.value.front()] = Telnet::Bytes(sub.value.begin() + 1, sub.value.end());
    return taken;
}

// Answers as Telnet asks: a request to enable an option we do not offer is refused, one that would change
// nothing, or answers our own request, gets no answer, so that the two sides never loop.
void Client::Answer(const Telnet::Negotiation &negotiation, Telnet::Bytes &answer) {
    const std::uint8_t option = negotiation.option;
    const bool ours = negotiation.verb == Telnet::Do || negotiation.verb == Telnet::Dont;
    const bool enable = negotiation.verb == Telnet::Do || negotiation.verb == Telnet::Will;
    auto &on = ours ? localOn : remoteOn;
    auto &pending = ours ? willAsked : doAsked;
    const bool offered = Offers(ours ? std::span<const std::uint8_t>(OurOptions) : ServerOptions, option);
    const bool answersUs = pending[option];
    pending.reset(option);

    if (ours && option == Telnet::ComPortOption && !enable)
        comPortRefused = true;
    if (enable && !offered) {
        Append(answer, Telnet::Negotiate(ours ? Telnet::Wont : Telnet::Dont, option));
        return;
    }
    if (enable == on[option] && !answersUs)
        return;
    on[option] = enable;
    if (!answersUs)
        Append(answer,
               Telnet::Negotiate(ours ? (enable ? Telnet::Will : Telnet::Wont) : (enable ? Telnet::Do : Telnet::Dont),
                                 option));
}

std::vector<Client::Setting> Client::SettingsOf(const Line &line) {
    return {
        {Command::SetBaudRate, "speed", BigEndian(line.baudRate)},
        {Command::SetDataSize, "data bits", {line.dataBits}},
        {Command::SetParity, "parity", {static_cast<std::uint8_t>(line.parity)}},
        {Command::SetStopSize, "stop bits", {static_cast<std::uint8_t>(line.stopBits)}},
    };
}

Telnet::Bytes Client::SetLine(const Line &line) {
    asked = SettingsOf(line);
    Telnet::Bytes commands;
    for (const Setting &setting : asked)
        Append(commands, Telnet::ComPortCommand(setting.command, setting.value));
    for (const std::uint8_t control : OpeningControls)
        Append(commands, Telnet::ComPortCommand(Command::SetControl, std::array{control}));
    Append(commands, Telnet::ComPortCommand(Command::PurgeData, std::array{PurgeBothBuffers}));
    return commands;
}

bool Client::LineAnswered() const {
    return std::ranges::all_of(
        asked, [this](const Setting &setting) { return answers.contains(Command::ServerAnswer + setting.command); });
}

std::optional<Mismatch> Client::LineMismatch() const {
    for (const Setting &setting : asked) {
        const auto answer = answers.find(Command::ServerAnswer + setting.command);
        if (answer != answers.end() && answer->second != setting.value)
            return Mismatch{setting.name, ValueText(setting.value), ValueText(answer->second)};
    }
    return std::nullopt;
}

Telnet::Bytes Client::PurgeReceived() {
    return Telnet::ComPortCommand(Command::PurgeData, std::array{PurgeReceivedBuffer});
}
} // namespace Rfc2217
