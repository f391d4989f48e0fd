#pragma once

#include "operations/ExitCodes.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>

class Session;
struct CommandCall;
struct GlobalOptions;

// What a command found: the fields for --json and the lines of text otherwise.
struct CommandResult {
    QJsonObject json;
    QStringList lines;
    // A result may still end the program with a failure, such as a run over many tags of which some failed.
    ExitCode code = ExitCode::Success;
};

// A command that runs on, such as a watch of the field, prints what happens as it happens through `events`, each
// event as a result of its own, and its own result at the end.
using Events = std::function<void(const CommandResult &event)>;

// What a command runs with.
struct CommandContext {
    const CommandCall &call;
    const GlobalOptions &options;
    // The session to the board, made on first need; the port opens and the board is greeted before its first
    // request. A command that needs no port never asks for it.
    std::function<Session &()> board;
    Events events;
};

using CommandRunner = CommandResult (*)(const CommandContext &context);
