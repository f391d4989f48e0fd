// quorvan-board: a simulated Quorvan-1 reader board on a pseudo-terminal or a serial device.

#include "BuildSettings.h"
#include "board/BoardCommandLine.h"
#include "board/BoardServer.h"
#include "board/ControlInput.h"
#include "board/Journal.h"
#include "board/SerialLine.h"
#include "board/StopSignal.h"
#include "board/VirtualBoard.h"

#include <QCoreApplication>

#include <exception>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace {
constexpr int ExitFailure = 1;
// Returned for whatever is wrong before the line is opened, a journal that cannot be created
// included; later failures return ExitFailure.
constexpr int ExitBadOptions = 2;

// A journal that cannot be created is a bad option: the board stops before the device line.
std::optional<Journal> OpenJournal(const BoardOptions &options) {
    if (options.journal.empty())
        return std::nullopt;
    try {
        return std::optional<Journal>(std::in_place, options.journal);
    } catch (const std::runtime_error &error) {
        // Changes the type of the error, so that the first handler in main catches it and prints
        // the hint about the options.
        throw OptionError(error.what());
    }
}

SerialLine OpenLine(const BoardOptions &options) {
    // The speed counts only for a device; a pseudo-terminal ignores it.
    return options.device.empty() ? SerialLine::OpenPseudoTerminal()
                                  : SerialLine::OpenDevice(options.device, options.baud);
}
} // namespace

int main(int argc, char *argv[]) {
    const QCoreApplication app(argc, argv);
    BoardCommandLine commandLine;
    BoardOptions options;
    std::optional<Journal> journal;
    try {
        options = commandLine.Parse(QCoreApplication::arguments());
        // Help and version only print and leave, so they open no journal.
        if (!options.helpRequested && !options.versionRequested)
            journal = OpenJournal(options);
    } catch (const OptionError &error) {
        std::cerr << "quorvan-board: " << error.what() << "\nRun quorvan-board --help for the options.\n";
        return ExitBadOptions;
    }
    // Help is looked at first and wins when both are requested.
    if (options.helpRequested) {
        std::cout << commandLine.HelpText().toStdString();
        return EXIT_SUCCESS;
    }
    if (options.versionRequested) {
        std::cout << QCoreApplication::applicationName().toStdString() << ' ' << BuildSettings::Version << '\n';
        return EXIT_SUCCESS;
    }

    // Comes before the path is printed, so that a client which stops the board as soon as it has
    // read the path still gets an orderly end.
    StopSignal::Install();
    try {
        SerialLine line = OpenLine(options);
        std::cout << line.path() << std::endl; // the client waits for this line, so it goes out at once
        VirtualBoard board(options.StartingField());
        // Points into the optional declared outside the try block, so the journal outlives the
        // board and the server that use it.
        Journal *writes = journal ? &*journal : nullptr;
        board.KeepJournal(writes);
        // Records the starting field before a request can change it.
        if (writes != nullptr)
            writes->FieldChanged(board.field());
        if (options.mostBlocksPerRead)
            board.LimitBlocksPerRead(*options.mostBlocksPerRead);
        std::optional<ControlInput> control;
        if (options.control)
            control.emplace(STDIN_FILENO, std::cout, board.field(), options.faults);
        BoardServer(line, board, options.replies, options.faults, control ? &*control : nullptr, writes).Serve();
        // Reached only when Serve returns; an exception goes to the handler below without this
        // entry.
        if (writes != nullptr)
            writes->Stopped(board.field());
    } catch (const std::exception &error) {
        std::cerr << "quorvan-board: " << error.what() << '\n';
        return ExitFailure;
    }
    return EXIT_SUCCESS;
}
