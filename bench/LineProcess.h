#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <optional>

// A program the bench talks to while it runs: lines written to its standard input, and its standard output
// read line by line, each line stamped with the moment it was read. The stamps are taken as the event loop
// delivers the output, so every wait here runs the event loop. Its error output is kept whole.
class LineProcess : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    struct Line {
        QString text; // without its line end
        Clock::time_point readAt;
    };

    LineProcess();
    LineProcess(const LineProcess &) = delete;
    LineProcess &operator=(const LineProcess &) = delete;
    // Ends the program if it still runs.
    ~LineProcess() override;

    // Starts the program, or throws saying why it did not start.
    void Start(const QString &program, const QStringList &arguments);
    // Writes the line with its line end and returns the moment just before it was written.
    Clock::time_point WriteLine(const QString &line);
    // The next line of standard output; throws when none comes within the time limit.
    Line NextLine(std::chrono::milliseconds limit);
    // The next line of standard output, or none when none came within the time.
    std::optional<Line> LineWithin(std::chrono::milliseconds time);
    // Waits until the error output holds the text; throws when it does not within the time limit.
    void WaitForErrors(const QByteArray &text, std::chrono::milliseconds limit);
    // Waits for the program to end by itself; throws unless it ended with exit code 0 within the time limit.
    void WaitForExit(std::chrono::milliseconds limit);
    // Asks the program to end (SIGTERM) and waits for it, whatever its exit code; throws when it does not end.
    void Terminate(std::chrono::milliseconds limit);
    QByteArray Errors() const { return errors; }

private:
    void ReadLines();
    void WaitForEnd(std::chrono::milliseconds limit);
    // Runs the event loop until the condition holds; false when the time limit came first.
    template <typename Condition> bool WaitUntil(Condition condition, std::chrono::milliseconds limit);
    [[noreturn]] void Fail(const QString &what) const;

    QProcess process;
    std::deque<Line> lines;
    QByteArray errors;
};

// Runs the event loop for the duration.
void Pause(std::chrono::milliseconds duration);
