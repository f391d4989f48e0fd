#include "StationRateBench.h"

#include "ControlledBoard.h"
#include "LineProcess.h"
#include "ProgramRun.h"
#include "StationTiming.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace StationTiming;

namespace {
constexpr int Baud = 57600;
constexpr int Readers = 4;
constexpr int TagsPerReader = 5;
constexpr double SecondsPerMinute = 60;
// As in the bench of one reader: once the tags are taken away, the next ones come after a poll saw the fields empty.
constexpr std::chrono::milliseconds DepartureMargin{50};
// Long enough for quorvan-cli to open its ports and start polling before the first tag is put.
constexpr std::chrono::milliseconds StartMargin{1000};
// How often the bench looks whether a board is due its next tag.
constexpr std::chrono::milliseconds PutStep{5};

QString MakeTemplate(ControlledBoard &board, const QTemporaryDir &scratch) {
    const QString path = scratch.filePath(QStringLiteral("template.json"));
    board.PutTag(TagUid(TagsPerReader * Readers));
    RunProgram(QStringLiteral(QUORVAN_CLI_EXECUTABLE), {QStringLiteral("-p"), board.path(), QStringLiteral("dump"),
                                                        QStringLiteral("-o"), path, QStringLiteral("--force")});
    board.RemoveTag();
    return path;
}

// The board whose reader printed the line: its port starts the line when there are several.
std::size_t ReaderOf(const QString &line, const std::vector<std::unique_ptr<ControlledBoard>> &boards) {
    for (std::size_t reader = 0; reader < boards.size(); ++reader)
        if (boards.size() == 1 || line.startsWith(boards[reader]->path() + QStringLiteral(": ")))
            return reader;
    throw std::runtime_error("quorvan-cli program printed '" + line.toStdString() + "', which names no reader");
}

// One run of program on `readers` boards, each worked on its own as a person at it would: a tag put, and once its OK
// line came, taken away, the next one an interval and a margin later; `TagsPerReader` tags a board.
double TagsPerMinute(int readers) {
    std::vector<std::unique_ptr<ControlledBoard>> boards;
    for (int reader = 0; reader < readers; ++reader)
        boards.push_back(std::make_unique<ControlledBoard>());
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("Cannot make a scratch folder: " + scratch.errorString().toStdString());
    const QString templatePath = MakeTemplate(*boards.front(), scratch);

    QStringList arguments;
    for (const std::unique_ptr<ControlledBoard> &board : boards)
        arguments << QStringLiteral("-p") << board->path();
    arguments << QStringLiteral("-b") << QString::number(Baud) << QStringLiteral("program") << templatePath
              << QStringLiteral("--serial-block") << QStringLiteral("5") << QStringLiteral("--serial-start")
              << QStringLiteral("1000") << QStringLiteral("--count") << QString::number(readers * TagsPerReader)
              << QStringLiteral("--interval") << QString::number(PollInterval.count());
    LineProcess cli;
    cli.Start(QStringLiteral(QUORVAN_CLI_EXECUTABLE), arguments);
    Pause(StartMargin);

    using Clock = LineProcess::Clock;
    std::vector<int> programmed(boards.size(), 0);
    std::vector<std::optional<Clock::time_point>> nextPut(boards.size(), Clock::now()); // none while a tag is on
    const Clock::time_point start = Clock::now();
    Clock::time_point lastLine = start;
    for (int done = 0; done < readers * TagsPerReader;) {
        for (std::size_t reader = 0; reader < boards.size(); ++reader)
            if (nextPut[reader] && Clock::now() >= *nextPut[reader]) {
                boards[reader]->PutTag(TagUid(static_cast<int>(reader) * TagsPerReader + programmed[reader]));
                nextPut[reader].reset();
            }
        const std::optional<LineProcess::Line> line = cli.LineWithin(PutStep);
        if (!line && Clock::now() - lastLine > LineLimit)
            throw std::runtime_error("quorvan-cli program printed no line for a tag within the limit");
        if (!line)
            continue;
        if (!line->text.contains(QStringLiteral("OK ")))
            throw std::runtime_error("quorvan-cli program printed '" + line->text.toStdString() + "', not an OK");
        const std::size_t reader = ReaderOf(line->text, boards);
        lastLine = line->readAt;
        boards[reader]->RemoveTag();
        if (++programmed[reader] < TagsPerReader)
            nextPut[reader] = Clock::now() + PollInterval + DepartureMargin;
        ++done;
    }
    cli.WaitForExit(LineLimit);
    return readers * TagsPerReader * SecondsPerMinute / Seconds(lastLine - start);
}
} // namespace

StationRateFigures MeasureStationRate() {
    return {.baud = Baud,
            .readers = Readers,
            .tagsPerReader = TagsPerReader,
            .oneReaderPerMinute = TagsPerMinute(1),
            .readersPerMinute = TagsPerMinute(Readers)};
}
