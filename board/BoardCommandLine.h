#pragma once

#include "board/BoardServer.h"
#include "board/Field.h"
#include "board/RequestFaults.h"
#include "board/SectorCard.h"
#include "board/VicinityTag.h"
#include "protocol/LineSpeeds.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>

struct BoardOptions {
    static constexpr int DefaultBaud = LineSpeeds::Default;

    std::optional<VicinityTag::Uid> uid;
    std::optional<VicinityTag> tag; // from a dump file, with uid applied
    std::optional<SectorCard> card; // from a dump file
    bool control = false;           // commands on standard input change the field
    std::string device;             // empty: serve a pseudo-terminal of our own
    int baud = DefaultBaud;
    std::optional<std::size_t> mostBlocksPerRead; // reads of more tag blocks are refused
    ReplyOptions replies;
    RequestFaults faults; // --corrupt, --silent, --lose and --fault-at
    std::string journal;  // empty: keep none
    bool helpRequested = false;
    bool versionRequested = false;

    // What is in the field when the board starts: the tag and card of the options. Without control
    // commands, a new tag and a new card stand in for any not given; with them, the field starts empty
    // but for what the options give.
    Field StartingField() const;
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
    QCommandLineOption controlOption;
    QCommandLineOption tagOption;
    QCommandLineOption cardOption;
    QCommandLineOption splitOption;
    QCommandLineOption corruptOption;
    QCommandLineOption silentOption;
    QCommandLineOption loseOption;
    QCommandLineOption faultAtOption;
    QCommandLineOption delayOption;
    QCommandLineOption paceOption;
    QCommandLineOption deviceOption;
    QCommandLineOption readLimitOption;
    QCommandLineOption baudOption;
    QCommandLineOption journalOption;
};
