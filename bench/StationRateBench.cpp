#include "StationRateBench.h"

#include "ControlledBoard.h"
#include "LineProcess.h"
#include "ProgramRun.h"
#include "StationTiming.h"

#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace StationTiming;

namespace {
constexpr int Baud = 57600;
constexpr int Readers = 4;
constexpr int Rounds = 5;
constexpr double SecondsPerMinute = 60;
// As in the bench of one reader: once the tags are taken away, the next ones come after a poll saw the fields empty.
constexpr std::chrono::milliseconds DepartureMargin{50};
// Long enough for quorvan-cli to open its ports and start polling before the first tag is put.
constexpr std::chrono::milliseconds StartMargin{1000};

QString MakeTemplate(ControlledBoard &board, const QTemporaryDir &scratch) {
    const QString path = scratch.filePath(QStringLiteral("template.json"));
    board.PutTag(TagUid(Rounds * Readers));
    RunProgram(QStringLiteral(QUORVAN_CLI_EXECUTABLE), {QStringLiteral("-p"), board.path(), QStringLiteral("dump"),
                                                        QStringLiteral("-o"), path, QStringLiteral("--force")});
    board.RemoveTag();
    return path;
}

// One run of program on `readers` boards: in each round a tag goes on every board at once, and once each is OK, all
// are taken away.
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
              << QStringLiteral("1000") << QStringLiteral("--count") << QString::number(readers * Rounds)
              << QStringLiteral("--interval") << QString::number(PollInterval.count());
    LineProcess cli;
    cli.Start(QStringLiteral(QUORVAN_CLI_EXECUTABLE), arguments);
    Pause(StartMargin);

    LineProcess::Clock::time_point start;
    LineProcess::Clock::time_point lastOk;
    for (int round = 0; round < Rounds; ++round) {
        for (int reader = 0; reader < readers; ++reader) {
            const LineProcess::Clock::time_point put = boards[reader]->PutTag(TagUid(round * readers + reader));
            if (round == 0 && reader == 0)
                start = put;
        }
        for (int reader = 0; reader < readers; ++reader) {
            const LineProcess::Line done = cli.NextLine(LineLimit);
            if (!done.text.contains(QStringLiteral("OK ")))
                throw std::runtime_error("quorvan-cli program printed '" + done.text.toStdString() + "', not an OK");
            lastOk = done.readAt;
        }
        for (const std::unique_ptr<ControlledBoard> &board : boards)
            board->RemoveTag();
        Pause(PollInterval + DepartureMargin);
    }
    cli.WaitForExit(LineLimit);
    return readers * Rounds * SecondsPerMinute / Seconds(lastOk - start);
}
} // namespace

StationRateFigures MeasureStationRate() {
    return {.baud = Baud,
            .readers = Readers,
            .rounds = Rounds,
            .oneReaderPerMinute = TagsPerMinute(1),
            .readersPerMinute = TagsPerMinute(Readers)};
}
