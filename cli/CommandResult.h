#pragma once

#include "cli/ExitCodes.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>

class Session;
struct CommandCall;

// What a command found: the fields for --json and the lines of text otherwise.
struct CommandResult {
    QJsonObject json;
    QStringList lines;
    // A result may still end the program with a failure, such as a run over many tags of which some failed.
    ExitCode code = ExitCode::Success;
};

// A command runs with the session to the board, already connected.
using CommandRunner = CommandResult (*)(Session &session, const CommandCall &call);

// A command that runs on, such as a watch of the field, prints what happens as it happens through `events`, each
// event as a result of its own, and its own result at the end.
using Events = std::function<void(const CommandResult &event)>;
using RunningCommandRunner = CommandResult (*)(Session &session, const CommandCall &call, const Events &events);
