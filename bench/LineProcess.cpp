/*
 * Drives a child process through Qt's signals and turns its output into a queue of time-stamped
 * lines and a buffer of error text. ReadLines and the error handler fill these whenever an event
 * loop runs, and the waiting methods share WaitUntil, which runs a loop until their condition
 * holds or time is up. Failures go through Fail, which throws with the command line and the end of
 * the error output. It must be used on a thread where Qt can run an event loop.
 */
#include "LineProcess.h"

#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

namespace {
constexpr std::chrono::milliseconds EndLimit{5000};
} // namespace

LineProcess::LineProcess() {
    connect(&process, &QProcess::readyReadStandardOutput, this, &LineProcess::ReadLines);
    connect(&process, &QProcess::readyReadStandardError, this, [this] { errors += process.readAllStandardError(); });
}

LineProcess::~LineProcess() {
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after EndLimit, so that the program gets a chance to clean up.
    process.terminate();
    if (!process.waitForFinished(static_cast<int>(EndLimit.count()))) {
        process.kill();
        process.waitForFinished();
    }
}

void LineProcess::Start(const QString &program, const QStringList &arguments) {
    process.start(program, arguments);
    if (!process.waitForStarted())
        Fail(QStringLiteral("did not start: ") + process.errorString());
}

LineProcess::Clock::time_point LineProcess::WriteLine(const QString &line) {
    const Clock::time_point at = Clock::now();
    process.write(line.toUtf8() + '\n');
    if (!process.waitForBytesWritten())
        Fail(QStringLiteral("took no input: ") + process.errorString());
    return at;
}

LineProcess::Line LineProcess::NextLine(std::chrono::milliseconds limit) {
    std::optional<Line> line = LineWithin(limit);
    if (!line)
        Fail(QStringLiteral("printed no line within %1 ms").arg(limit.count()));
    return *line;
}

std::optional<LineProcess::Line> LineProcess::LineWithin(std::chrono::milliseconds time) {
    // Lines that came in one burst wait in the queue, so a later call may return at once.
    if (!WaitUntil([this] { return !lines.empty(); }, time))
        return std::nullopt;
    Line line = lines.front();
    lines.pop_front();
    return line;
}

void LineProcess::WaitForErrors(const QByteArray &text, std::chrono::milliseconds limit) {
    // The whole error output since the start is searched, so text that came before the call counts
    // too.
    if (!WaitUntil([this, &text] { return errors.contains(text); }, limit))
        Fail(QStringLiteral("wrote no '%1' to its error output within %2 ms")
                 .arg(QString::fromUtf8(text))
                 .arg(limit.count()));
}

void LineProcess::WaitForExit(std::chrono::milliseconds limit) {
    WaitForEnd(limit);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Fail(QStringLiteral("failed (exit code %1)").arg(process.exitCode()));
}

void LineProcess::Terminate(std::chrono::milliseconds limit) {
    process.terminate();
    WaitForEnd(limit);
}

void LineProcess::WaitForEnd(std::chrono::milliseconds limit) {
    if (!WaitUntil([this] { return process.state() == QProcess::NotRunning; }, limit))
        Fail(QStringLiteral("did not end within %1 ms").arg(limit.count()));
    // Picks up error output still unread when the process ended, so that a failure message can
    // show it.
    errors += process.readAllStandardError();
}

void LineProcess::ReadLines() {
    // One stamp for the whole batch: lines delivered together carry the same time.
    const Clock::time_point at = Clock::now();
    while (process.canReadLine())
        lines.push_back({QString::fromUtf8(process.readLine()).chopped(1), at});
}

template <typename Condition> bool LineProcess::WaitUntil(Condition condition, std::chrono::milliseconds limit) {
    // Checked before waiting, since what fulfils the condition may have arrived already and no
    // further signal might follow.
    if (condition())
        return true;
    QEventLoop wait;
    QTimer::singleShot(limit, &wait, &QEventLoop::quit);
    // Connected after the readers, so that each check sees what was just read.
    const auto check = [&] {
        if (condition())
            wait.quit();
    };
    // The loop is the context object, so these connections end with it and the check never runs
    // after its captured locals are gone.
    connect(&process, &QProcess::readyReadStandardOutput, &wait, check);
    connect(&process, &QProcess::readyReadStandardError, &wait, check);
    connect(&process, &QProcess::finished, &wait, check);
    wait.exec();
    // Asked again because the loop may have ended by the timer.
    return condition();
}

void LineProcess::Fail(const QString &what) const {
    throw std::runtime_error((process.program() + u' ' + process.arguments().join(u' ') + u' ' + what +
                              QStringLiteral(": ") + QString::fromUtf8(errors.trimmed().right(2000)))
                                 .toStdString());
}

// Unlike a plain sleep, this lets the output of running programs be read and stamped while time
// passes.
void Pause(std::chrono::milliseconds duration) {
    QEventLoop wait;
    QTimer::singleShot(duration, &wait, &QEventLoop::quit);
    wait.exec();
}
