#pragma once

#include "cli/parsing/CommandCall.h"

#include <QString>
#include <QStringList>

#include <utility>

// What the command line asks for. Throws CliError (exit 2) for a line it cannot take.
struct CommandLine {
    enum class Action { Run, Help, Version };

    static std::pair<Action, GlobalOptions> Parse(const QStringList &arguments);
    static CommandCall ParseCommand(const QStringList &words);
    // The program's help, or a command's when one is named.
    static QString HelpText(const QStringList &command = {});
    static bool NeedsPort(const QStringList &command);
};
