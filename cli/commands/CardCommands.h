#pragma once

#include "cli/output/CommandResult.h"
#include "protocol/CommandSet.h"

#include <QLatin1String>
#include <QStringList>

#include <cstdint>
#include <vector>

// The ISO14443 card commands: card-serial, card-read, card-write and card-dump.
namespace CardCommands {
// Where a script may keep the key instead of the command line, which every user of the machine can read.
inline constexpr QLatin1String KeyVariable("QUORVAN_KEY");

// The names --key-type takes, by Card14443::KeyTypeA and KeyTypeB; key A serves when none is given.
inline QStringList KeyTypeNames() {
    return {QStringLiteral("a"), QStringLiteral("b")};
}

// The key and key type of --key (or the environment) and --key-type, for the given absolute block. Throws CliError
// (exit 2) for a missing or malformed key.
CardBlockRead Access(const CommandCall &call, std::uint8_t block);
// The serial number of the card in the field (A1).
std::vector<std::uint8_t> CardSerial(Session &session);

CommandResult Serial(Session &session, const CommandCall &call);
CommandResult Read(Session &session, const CommandCall &call);
CommandResult Write(Session &session, const CommandCall &call);
CommandResult Dump(Session &session, const CommandCall &call);
} // namespace CardCommands
