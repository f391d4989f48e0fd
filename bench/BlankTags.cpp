/*
 * Writes zeros over the tags of several boards, one tag per board at a time. BlankTags makes a
 * single dump file that all restores read, then for each tag number starts a restore on every
 * board before it waits for the first, so a round takes about as long as its slowest board. The
 * scratch folder lives as long as BlankTags, because the child processes open the dump by its
 * path.
 */
#include "BlankTags.h"

#include "StationTiming.h"
#include "protocol/CommandSet.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace StationTiming;

namespace {
constexpr int Baud = 57600;
constexpr int RestoreLimitMs = 20000;
constexpr std::size_t MemoryBytes = Tag15693::DefaultBlockCount * Tag15693::BlockSize;

QString ZeroDump(const QTemporaryDir &scratch) {
    const QString path = scratch.filePath(QStringLiteral("zeros.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(static_cast<qsizetype>(MemoryBytes), '\0')) < 0)
        throw std::runtime_error("Cannot write " + path.toStdString());
    return path;
}

// Returns without waiting, which is what lets the boards work in parallel. The process is held by
// pointer because a QProcess can be neither copied nor moved into the vector.
std::unique_ptr<QProcess> StartRestore(const ControlledBoard &board, const QString &dump) {
    auto restore = std::make_unique<QProcess>();
    restore->start(QStringLiteral(QUORVAN_CLI_EXECUTABLE),
                   {QStringLiteral("-p"), board.path(), QStringLiteral("-b"), QString::number(Baud),
                    QStringLiteral("restore"), QStringLiteral("--force"), dump});
    return restore;
}

void ExpectDone(QProcess &restore) {
    // waitForFinished() is false for a process that already ended, as one may while the bench waits for a board.
    if (restore.state() != QProcess::NotRunning)
        restore.waitForFinished(RestoreLimitMs);
    if (restore.state() != QProcess::NotRunning || restore.exitStatus() != QProcess::NormalExit ||
        restore.exitCode() != 0)
        throw std::runtime_error(
            "quorvan-cli " + restore.arguments().join(u' ').toStdString() + " failed (exit code " +
            std::to_string(restore.exitCode()) +
            "): " + (restore.readAllStandardOutput() + restore.readAllStandardError()).trimmed().toStdString());
}
} // namespace

void BlankTags(const std::vector<ControlledBoard *> &boards, int tagsPerBoard) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("Cannot make a scratch folder: " + scratch.errorString().toStdString());
    const QString dump = ZeroDump(scratch);
    for (int tag = 0; tag < tagsPerBoard; ++tag) {
        std::vector<std::unique_ptr<QProcess>> restores;
        for (std::size_t board = 0; board < boards.size(); ++board) {
            // The tag must be in the field before its restore starts. With 10 tags per board, tag
            // 3 of board 2 is TagUid(23).
            boards[board]->PutTag(TagUid(static_cast<int>(board) * tagsPerBoard + tag));
            restores.push_back(StartRestore(*boards[board], dump));
        }
        for (std::size_t board = 0; board < boards.size(); ++board) {
            ExpectDone(*restores[board]);
            // Only after the restore has ended, or the tag would vanish while it is being written.
            boards[board]->RemoveTag();
        }
    }
}
