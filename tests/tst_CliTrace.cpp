// quorvan-cli --trace against a board played by the test on a pseudo-terminal, so that the bytes the
// board received and sent are known: the trace's TX lines must be exactly the one, its RX lines the other.
#include "CliSupport.h"
#include "PseudoTerminal.h"
#include "TraceLines.h"

#include "BuildSettings.h"
#include "board/VirtualBoard.h"
#include "protocol/CommandCodes.h"
#include "protocol/ReplyEncoder.h"
#include "protocol/RequestAssembler.h"

#include <QDeadlineTimer>
#include <QtTest>

namespace {
// Upper bound, in milliseconds, on the loop that plays the board. A program that never exits ends
// the loop here instead of hanging the test.
constexpr int RunMs = 10000;
const QByteArray Noise = QByteArray::fromHex("AABB");

// The QByteArray constructor copies the bytes, so the vector may be a temporary, as it is where a
// freshly built reply is passed in.
QByteArray AsByteArray(const std::vector<std::uint8_t> &bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}
} // namespace

class tst_CliTrace : public QObject {
    Q_OBJECT

private slots:
    void traceShowsEveryFrameAsOnTheWire();
};

void tst_CliTrace::traceShowsEveryFrameAsOnTheWire() {
    PseudoTerminal line;
    QProcess cli;
    StartCli(cli, {QStringLiteral("--trace"), QStringLiteral("--port"), line.SlavePath(), QStringLiteral("read"),
                   QStringLiteral("0"), QStringLiteral("3")});

    // Plays the board: the first read is answered with noise and a damaged reply before the good one.
    VirtualBoard board;
    // Lives outside the loop because a request may arrive split over several chunks; what one Feed
    // leaves unfinished has to be there for the next.
    RequestAssembler requests;
    QByteArray received;
    QByteArray sent;
    bool spoiled = false;
    const QDeadlineTimer deadline(RunMs);
    while (cli.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        const QByteArray chunk = line.Read(1, 10);
        received += chunk;
        // The span only points into chunk, so chunk has to stay alive and unchanged until the
        // requests have been taken from it.
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(chunk.constData()),
                                     static_cast<std::size_t>(chunk.size()));
        for (const Request &request : requests.Feed(bytes)) {
            const BoardAnswer answer = board.Handle(request);
            QByteArray reply;
            // Only the first block read is spoiled. The good reply follows in the same write, so
            // the program gets its answer without asking again, and the expected trace has a
            // single TX A5 line.
            if (request.cmd == Cmd::ReadBlocks15693 && !spoiled) {
                spoiled = true;
                reply +=
                    Noise + AsByteArray(BuildReply(request.cmd, answer.status, answer.payload, ReplyChecksum::Spoiled));
            }
            reply += AsByteArray(BuildReply(request.cmd, answer.status, answer.payload));
            line.Write(reply);
            // Noise and the damaged reply are recorded too, since the trace has to show the bytes
            // the program drops as well as those it uses.
            sent += reply;
        }
        // No event loop runs here, so QProcess learns of the program's exit only through a wait
        // call. Without this one, state() would stay at Running until the deadline.
        cli.waitForFinished(0);
    }
    const CliRun run = Finished(cli);
    QCOMPARE(run.exitCode, 0);
    // Block n holds n four times. The noise and the damaged reply must leave no mark on the output
    // or the exit code.
    QCOMPARE(run.out, QStringLiteral("0 00000000\n1 01010101\n2 02020202\n"));

    const std::vector<TraceLine> trace = ParseTrace(run.err);
    QByteArray tx;
    QByteArray rx;
    double last = 0;
    for (const TraceLine &entry : trace) {
        (entry.direction == QLatin1String("TX") ? tx : rx) += entry.wire;
        // Times may be equal but never run backwards; the first is compared with 0.
        QVERIFY(entry.seconds >= last);
        last = entry.seconds;
    }
    // Joined bytes prove that nothing is missing, added or reordered, but not where one trace line
    // ends and the next begins; the list of meanings below checks that.
    QCOMPARE(tx.toHex(' '), received.toHex(' '));
    QCOMPARE(rx.toHex(' '), sent.toHex(' '));

    QStringList meanings;
    for (const TraceLine &entry : trace)
        meanings << entry.direction + u' ' + entry.meaning;
    // The A5 request is the eight identifier bytes, first block 00 and count 03. Its reply is one
    // leading byte and 3 x 4 block bytes, 13 in all.
    const QStringList expected = {
        "TX A0 connect, payload " + QByteArray(BuildSettings::ConnectTag).toHex(' ').toUpper(),
        "RX A0 connect, status 00, no payload",
        "TX A4 tag serial, no payload",
        "RX A4 tag serial, status 00, payload 00 00 78 56 34 12 00 01 04 E0",
        "TX A5 tag read, payload 78 56 34 12 00 01 04 E0 00 03",
        "RX dropped: bytes outside any frame",
        "RX A5 tag read, dropped: checksum",
        "RX A5 tag read, status 00, payload 00 00 00 00 00 01 01 01 01 02 02 02 02",
    };
    QCOMPARE(meanings, expected);
}

QTEST_GUILESS_MAIN(tst_CliTrace)
#include "tst_CliTrace.moc"
