#include "board/RequestFaults.h"

#include "board/BoardStatus.h"
#include "protocol/CommandCodes.h"

#include <algorithm>

namespace Faults {
std::optional<Fault> Named(std::string_view name) {
    const auto *kind = std::ranges::find(Kinds, name, &Kind::name);
    return kind == std::end(Kinds) ? std::nullopt : std::optional(kind->fault);
}

std::string_view NameOf(Fault fault) {
    return std::ranges::find(Kinds, fault, &Kind::fault)->name;
}

std::string NameList() {
    std::string list;
    const std::size_t count = std::size(Kinds);
    for (std::size_t i = 0; i < count; ++i)
        list += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(Kinds[i].name);
    return list;
}

std::uint8_t FailureStatus(std::uint8_t command) {
    switch (command) {
    case Cmd::Connect:
        return BoardStatus::Refused;
    case Cmd::ReadSerial14443:
    case Cmd::ReadBlock14443:
    case Cmd::WriteBlock14443:
        return BoardStatus::NoCard;
    default:
        return BoardStatus::NoTag;
    }
}
} // namespace Faults

void RequestFaults::Always(std::uint8_t command, Fault fault) {
    always.emplace_back(command, fault);
}

void RequestFaults::Arm(Fault fault, std::optional<std::uint8_t> command, std::size_t nth) {
    armed.push_back({command, nth, fault, {}});
}

void RequestFaults::ArmAction(std::string action, std::optional<std::uint8_t> command, std::size_t nth) {
    armed.push_back({command, nth, std::nullopt, std::move(action)});
}

RequestFaults::Strike RequestFaults::Next(std::uint8_t command) {
    Strike strike;
    const auto every = std::ranges::find(always, command, &std::pair<std::uint8_t, Fault>::first);
    if (every != always.end())
        strike.fault = every->second;
    for (Armed &item : armed) {
        if (item.command && *item.command != command)
            continue;
        if (--item.remaining > 0)
            continue;
        if (item.fault)
            strike.fault = item.fault;
        else
            strike.actions.push_back(item.action);
    }
    std::erase_if(armed, [](const Armed &item) { return item.remaining == 0; });
    return strike;
}
