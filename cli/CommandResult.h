#pragma once

#include <QJsonObject>
#include <QStringList>

class Session;
struct CommandCall;

// What a command found: the fields for --json and the lines of text otherwise.
struct CommandResult {
    QJsonObject json;
    QStringList lines;
};

// A command runs with the session to the board, already connected.
using CommandRunner = CommandResult (*)(Session &session, const CommandCall &call);
