#pragma once

#include "operations/ExitCodes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Session;

// Several readers driven at once, each in a thread of its own with its own connection. A reader's session is a
// loop of requests, each waited for with its own event loop: a thread a reader keeps each loop as plain as a
// single reader's, and leaves what the readers share to be guarded by whoever shares it.
class ReaderGroup {
public:
    virtual ~ReaderGroup() = default;

    // Works with one reader, in its thread, until the run is over for it; throws CliError when the reader fails or
    // a stop was asked for.
    virtual void RunReader(const QString &port, Session &board) = 0;
    // A reader failed, for a reason other than a stop; the others go on.
    virtual void ReaderFailed(const QString &port, const CliError &error) = 0;
    // Something no reader can tell happened (the program's output is lost): every reader is to end.
    virtual void Abandon() = 0;
};

// How the program opens a reader's session on a port, in the thread that uses it: it runs `work` on the session and
// then waits for a reply still on its way before it closes the port, so that the reply never reaches the next
// program. Throws CliError when the port cannot be opened or is lost.
using OpenReader = std::function<void(const QString &port, const std::function<void(Session &board)> &work)>;

// Runs the group on every port at once and returns once every reader has ended: with the stop asked for, if any.
// Rethrows what a reader threw that was no CliError, once all have ended.
std::optional<ExitCode> RunReaders(const QStringList &ports, const OpenReader &open, ReaderGroup &group);
