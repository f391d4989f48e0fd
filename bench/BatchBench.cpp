#include "BatchBench.h"

#include "BoardStart.h"
#include "ProgramRun.h"
#include "RawBlockReads.h"
#include "Statistics.h"
#include "ui/HexText.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace {
constexpr int Runs = 5;
constexpr int Reads = 1000;
constexpr std::uint8_t FirstBlock = 0;

// A batch file and the number of reads in it.
struct BatchInput {
    QString path;
    int reads = 0;
};

class BatchRunner {
public:
    explicit BatchRunner(const QString &devicePath) : devicePath(devicePath) {
        if (!scratch.isValid())
            throw std::runtime_error("Cannot make a scratch folder: " + scratch.errorString().toStdString());
    }

    // A batch file of `reads` identical reads. Naming the tag spares each read the identifier request (0xA4)
    // that would otherwise go before it, so that the batch exchanges exactly the raw loop's frames.
    BatchInput WriteInput(int reads) const {
        const QString path = scratch.filePath(QStringLiteral("reads-%1.txt").arg(reads));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        const QByteArray line = QStringLiteral("read --uid %1 %2 %3\n")
                                    .arg(HexRender(RawBlockReads::TagUid()))
                                    .arg(FirstBlock)
                                    .arg(RawBlockReads::BlocksPerRead)
                                    .toLatin1();
        for (int read = 0; read < reads; ++read)
            file.write(line);
        return {path, reads};
    }

    // The batch from process start to exit; checks that every block was printed.
    double Seconds(const BatchInput &input) const {
        const QString output = scratch.filePath(QStringLiteral("blocks.txt"));
        const ProgramRun run =
            RunProgram(QStringLiteral(QUORVAN_CLI_EXECUTABLE),
                       {QStringLiteral("-p"), devicePath, QStringLiteral("batch"), input.path}, output);
        QFile printed(output);
        if (!printed.open(QIODevice::ReadOnly) ||
            printed.readAll().count('\n') != static_cast<qsizetype>(input.reads) * RawBlockReads::BlocksPerRead)
            throw std::runtime_error("quorvan-cli batch did not print one line for every block it read");
        return run.seconds;
    }

private:
    QString devicePath;
    QTemporaryDir scratch;
};
} // namespace

BatchFigures MeasureBatch() {
    PtyBoard board;
    StartBoard(board);
    const std::string devicePath = board.path().toStdString();
    const RawBlockReads::Exchange exchange = RawBlockReads::Learn(devicePath, FirstBlock);
    const BatchRunner batch(board.path());
    const BatchInput oneRead = batch.WriteInput(1);
    const BatchInput manyReads = batch.WriteInput(Reads + 1);
    batch.Seconds(oneRead); // loads the program into the caches, as learning the reply warmed up the raw loop

    std::vector<double> raw;
    std::vector<double> many;
    std::vector<double> one;
    for (int run = 0; run < Runs; ++run) {
        raw.push_back(RawBlockReads::Seconds(devicePath, exchange, Reads));
        many.push_back(batch.Seconds(manyReads));
        one.push_back(batch.Seconds(oneRead));
    }
    return {.reads = Reads,
            .blocksPerRead = RawBlockReads::BlocksPerRead,
            .runs = Runs,
            .rawSecondsPerRead = Median(raw) / Reads,
            .cliSecondsPerRead = (Median(many) - Median(one)) / Reads,
            .cliOneReadSeconds = Median(one)};
}
