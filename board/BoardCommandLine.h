#pragma once

#include "board/BoardServer.h"
#include "board/VicinityTag.h"
#include "board/VirtualBoard.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <stdexcept>
#include <string>

struct BoardOptions {
    static constexpr int DefaultBaud = 19200; // the tool's preselected speed

    VicinityTag::Uid uid = VirtualBoard::DefaultUid;
    std::string device; // empty: serve a pseudo-terminal of our own
    int baud = DefaultBaud;
    ReplyOptions replies;
    bool helpRequested = false;
    bool versionRequested = false;
};

// A command line the board cannot run with; the message says what is wrong.
class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of quorvan-board.
class BoardCommandLine {
public:
    BoardCommandLine();

    // Throws OptionError.
    BoardOptions Parse(const QStringList &arguments);
    QString HelpText() const { return parser.helpText(); }

private:
    QCommandLineParser parser;
    QCommandLineOption helpOption;
    QCommandLineOption versionOption;
    QCommandLineOption uidOption;
    QCommandLineOption splitOption;
    QCommandLineOption corruptOption;
    QCommandLineOption silentOption;
    QCommandLineOption delayOption;
    QCommandLineOption paceOption;
    QCommandLineOption deviceOption;
    QCommandLineOption baudOption;
};
