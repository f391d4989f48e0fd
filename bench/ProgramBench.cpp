#include "ProgramBench.h"

#include "ProgramRun.h"
#include "StationTiming.h"
#include "Statistics.h"
#include "TagByTag.h"
#include "protocol/WireTime.h"

#include <QTemporaryDir>

#include <array>
#include <stdexcept>

using namespace StationTiming;

namespace {
constexpr std::array Speeds{19200, 57600};
constexpr int SerialBlock = 5;

// The template: a dump of a tag, made by quorvan-cli itself on the same board.
QString MakeTemplate(ControlledBoard &board, const QTemporaryDir &scratch) {
    const QString path = scratch.filePath(QStringLiteral("template.json"));
    board.PutTag(TagUid(TagByTag::Tags));
    RunProgram(QStringLiteral(QUORVAN_CLI_EXECUTABLE), {QStringLiteral("-p"), board.path(), QStringLiteral("dump"),
                                                        QStringLiteral("-o"), path, QStringLiteral("--force")});
    board.RemoveTag();
    return path;
}

ProgramFigures MeasureAt(int baud) {
    ControlledBoard board;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("Cannot make a scratch folder: " + scratch.errorString().toStdString());
    const TagByTag::Run run =
        TagByTag::Program(board, baud,
                          {MakeTemplate(board, scratch), QStringLiteral("--serial-block"), QString::number(SerialBlock),
                           QStringLiteral("--serial-start"), QString::number(TagByTag::SerialStart)});
    std::vector<double> exchanges;
    std::vector<double> wireBytes;
    for (const std::vector<TracedFrame> &frames : run.framesPerTag) {
        exchanges.push_back(frames.back().seconds - frames.front().seconds);
        wireBytes.push_back(static_cast<double>(WireBytesOf(frames)));
    }
    const auto bytes = static_cast<std::size_t>(Median(wireBytes));
    return {.baud = baud,
            .tags = TagByTag::Tags,
            .intervalSeconds = Seconds(PollInterval),
            .tagSeconds = Median(run.tagSeconds),
            .exchangeSeconds = Median(exchanges),
            .wireBytes = bytes,
            .wireSeconds = std::chrono::duration<double>(WireTime::Of(bytes, baud)).count()};
}
} // namespace

std::vector<ProgramFigures> MeasureProgram() {
    std::vector<ProgramFigures> figures;
    for (const int baud : Speeds)
        figures.push_back(MeasureAt(baud));
    return figures;
}
