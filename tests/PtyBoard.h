#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs quorvan-board, the virtual board, on a pseudo-terminal of its own for the length of a test.
// The board's error output goes to the test's error output.
class PtyBoard {
public:
    static constexpr int StartTimeoutMs = 5000;
    static constexpr int StopTimeoutMs = 5000;

    PtyBoard() = default;
    PtyBoard(const PtyBoard &) = delete;
    PtyBoard &operator=(const PtyBoard &) = delete;
    ~PtyBoard();

    static QString executable();

    // Starts the board with the given extra options and waits until it names its device; false when it
    // did not come up, errorString() says why.
    bool start(const QStringList &arguments = {});
    // The serial device to open to talk to the board.
    QString path() const { return devicePath; }
    QString errorString() const { return error; }
    qint64 processId() const { return process.processId(); }

    // Sends SIGTERM and waits for the board to end; true when it ended by itself with exit code 0.
    bool stop();

private:
    QProcess process;
    QString devicePath;
    QString error;
};
