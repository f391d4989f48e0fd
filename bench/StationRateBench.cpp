#include "StationRateBench.h"

#include "ControlledBoard.h"
#include "LineProcess.h"
#include "NdefProgramBench.h"
#include "ProgramRun.h"
#include "Ser2netFront.h"
#include "StationTiming.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace StationTiming;

namespace {
constexpr int Baud = 57600;
constexpr int TemplateReaders = 4;
constexpr int NdefLocalReaders = 4;
constexpr int NdefNetworkReaders = 4;
constexpr int TagsPerReader = 5;
constexpr int SerialStart = 1000;
constexpr double SecondsPerMinute = 60;
// As in the bench of one reader: once the tags are taken away, the next ones come after a poll saw the fields empty.
constexpr std::chrono::milliseconds DepartureMargin{50};
// Long enough for quorvan-cli to open its ports and start polling before the first tag is put.
constexpr std::chrono::milliseconds StartMargin{1000};
// How often the bench looks whether a board is due its next tag.
constexpr std::chrono::milliseconds PutStep{5};

using Boards = std::vector<std::unique_ptr<ControlledBoard>>;

// A board and the port quorvan-cli reaches it by: its device, or a network address in front of it.
struct Reader {
    ControlledBoard *board;
    QString port;
};

Boards MakeBoards(int count) {
    Boards boards;
    for (int board = 0; board < count; ++board)
        boards.push_back(std::make_unique<ControlledBoard>());
    return boards;
}

std::vector<ControlledBoard *> BoardsOf(const Boards &boards) {
    std::vector<ControlledBoard *> pointers;
    for (const std::unique_ptr<ControlledBoard> &board : boards)
        pointers.push_back(board.get());
    return pointers;
}

QString MakeTemplate(ControlledBoard &board, const QTemporaryDir &scratch) {
    const QString path = scratch.filePath(QStringLiteral("template.json"));
    board.PutTag(TagUid(TagsPerReader * TemplateReaders));
    RunProgram(QStringLiteral(QUORVAN_CLI_EXECUTABLE), {QStringLiteral("-p"), board.path(), QStringLiteral("dump"),
                                                        QStringLiteral("-o"), path, QStringLiteral("--force")});
    board.RemoveTag();
    return path;
}

// The reader whose port starts the line: quorvan-cli names it when there are several.
std::size_t ReaderOf(const QString &line, const std::vector<Reader> &readers) {
    for (std::size_t reader = 0; reader < readers.size(); ++reader)
        if (readers.size() == 1 || line.startsWith(readers[reader].port + QStringLiteral(": ")))
            return reader;
    throw std::runtime_error("quorvan-cli program printed '" + line.toStdString() + "', which names no reader");
}

// One run of `quorvan-cli program ARGUMENTS` on the readers, each worked on its own as a person at it would: a tag
// put, and once its OK line came, taken away, the next one an interval and a margin later; `TagsPerReader` tags a
// reader, tag n of reader r being TagUid(r × TagsPerReader + n), each put with that memory.
double TagsPerMinute(const std::vector<Reader> &readers, const QStringList &programArguments,
                     ControlledBoard::Memory memory) {
    const int tags = static_cast<int>(readers.size()) * TagsPerReader;
    QStringList arguments;
    for (const Reader &reader : readers)
        arguments << QStringLiteral("-p") << reader.port;
    arguments << QStringLiteral("-b") << QString::number(Baud) << QStringLiteral("program") << programArguments
              << QStringLiteral("--count") << QString::number(tags) << QStringLiteral("--interval")
              << QString::number(PollInterval.count());
    LineProcess cli;
    cli.Start(QStringLiteral(QUORVAN_CLI_EXECUTABLE), arguments);
    Pause(StartMargin);

    using Clock = LineProcess::Clock;
    std::vector<int> programmed(readers.size(), 0);
    std::vector<std::optional<Clock::time_point>> nextPut(readers.size(), Clock::now()); // none while a tag is on
    const Clock::time_point start = Clock::now();
    Clock::time_point lastLine = start;
    for (int done = 0; done < tags;) {
        for (std::size_t reader = 0; reader < readers.size(); ++reader)
            if (nextPut[reader] && Clock::now() >= *nextPut[reader]) {
                readers[reader].board->PutTag(TagUid(static_cast<int>(reader) * TagsPerReader + programmed[reader]),
                                              memory);
                nextPut[reader].reset();
            }
        const std::optional<LineProcess::Line> line = cli.LineWithin(PutStep);
        if (!line && Clock::now() - lastLine > LineLimit)
            throw std::runtime_error("quorvan-cli program printed no line for a tag within the limit");
        if (!line)
            continue;
        if (!line->text.contains(QStringLiteral("OK ")))
            throw std::runtime_error("quorvan-cli program printed '" + line->text.toStdString() + "', not an OK");
        const std::size_t reader = ReaderOf(line->text, readers);
        lastLine = line->readAt;
        readers[reader].board->RemoveTag();
        if (++programmed[reader] < TagsPerReader)
            nextPut[reader] = Clock::now() + PollInterval + DepartureMargin;
        ++done;
    }
    cli.WaitForExit(LineLimit);
    return tags * SecondsPerMinute / Seconds(lastLine - start);
}

double TemplateTagsPerMinute(int readers) {
    const Boards boards = MakeBoards(readers);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("Cannot make a scratch folder: " + scratch.errorString().toStdString());
    const QString templatePath = MakeTemplate(*boards.front(), scratch);
    std::vector<Reader> local;
    for (ControlledBoard *board : BoardsOf(boards))
        local.push_back({board, board->path()});
    return TagsPerMinute(local,
                         {templatePath, QStringLiteral("--serial-block"), QStringLiteral("5"),
                          QStringLiteral("--serial-start"), QString::number(SerialStart)},
                         ControlledBoard::Memory::Kept);
}

// The local readers come first, then those behind ser2net.
double NdefTagsPerMinute(int localReaders, int networkReaders) {
    const Boards boards = MakeBoards(localReaders + networkReaders);
    std::vector<Reader> readers;
    QStringList networkDevices;
    for (ControlledBoard *board : BoardsOf(boards)) {
        readers.push_back({board, board->path()});
        if (static_cast<int>(readers.size()) > localReaders)
            networkDevices << board->path();
    }
    std::optional<Ser2netFront> front;
    if (networkReaders > 0) {
        front.emplace(networkDevices, Baud);
        for (int reader = 0; reader < networkReaders; ++reader)
            readers[static_cast<std::size_t>(localReaders + reader)].port = front->addresses()[reader];
    }
    return TagsPerMinute(readers,
                         {QStringLiteral("--ndef-uri"), QString::fromLatin1(NdefUriTemplate),
                          QStringLiteral("--serial-start"), QString::number(SerialStart)},
                         ControlledBoard::Memory::Blank);
}
} // namespace

StationRateFigures MeasureStationRate() {
    return {.baud = Baud,
            .readers = TemplateReaders,
            .tagsPerReader = TagsPerReader,
            .oneReaderPerMinute = TemplateTagsPerMinute(1),
            .readersPerMinute = TemplateTagsPerMinute(TemplateReaders)};
}

StationRateFigures MeasureNdefStationRate() {
    return {.baud = Baud,
            .readers = NdefLocalReaders + NdefNetworkReaders,
            .networkReaders = NdefNetworkReaders,
            .tagsPerReader = TagsPerReader,
            .oneReaderPerMinute = NdefTagsPerMinute(1, 0),
            .readersPerMinute = NdefTagsPerMinute(NdefLocalReaders, NdefNetworkReaders)};
}
