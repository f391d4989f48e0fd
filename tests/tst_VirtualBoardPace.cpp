// quorvan-board --pace: a client that sets a line speed on the pseudo-terminal gets its replies as late
// and as slowly as on a real line at that speed. Timing is checked only with generous lower bounds and
// one wide comparison between speeds.

#include "PtyBoard.h"
#include "link/ReceiveAssembler.h"
#include "protocol/CommandCodes.h"
#include "protocol/FrameEncoder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

class tst_VirtualBoardPace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void repliesTakeTheirWireTime();
    void pacesAtTheSpeedTheClientSet();

private:
    PtyBoard board;
};

namespace {
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr double BitsPerByte = 10;
constexpr double LowerBoundShare = 0.8; // of the wire time: room for clock and scheduling slack
constexpr int ReplyTimeoutMs = 10000;
constexpr std::uint8_t BlocksPerRead = 62; // the most one reply carries

// One read of 62 blocks, timed from the client's side.
struct PacedExchange {
    std::size_t requestBytes = 0;
    std::size_t replyBytes = 0;
    Seconds toFirstReplyByte{};
    Seconds toLastReplyByte{};
    Reply reply;
};

int OpenAtSpeed(const QString &path, speed_t speed) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios settings{};
    if (fd < 0 || ::tcgetattr(fd, &settings) != 0)
        return -1;
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, speed);
    return ::tcsetattr(fd, TCSANOW, &settings) == 0 ? fd : -1;
}

PacedExchange ReadBlocks(const QString &path, speed_t speed) {
    const int fd = OpenAtSpeed(path, speed);
    if (fd < 0)
        throw std::runtime_error("cannot open the board's device");
    const std::vector<std::uint8_t> payload{0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0, 0x00, BlocksPerRead};
    SendBuffer sendBuf;
    const std::vector<std::uint8_t> request = BuildFrame(Cmd::ReadBlocks15693, payload, sendBuf);

    PacedExchange exchange;
    exchange.requestBytes = request.size();
    ReceiveAssembler assembler;
    const Clock::time_point sent = Clock::now();
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
        throw std::runtime_error("cannot write the request");
    const QDeadlineTimer deadline(ReplyTimeoutMs);
    std::vector<Reply> replies;
    while (replies.empty() && !deadline.hasExpired()) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            continue;
        std::uint8_t buffer[512];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            continue;
        const Seconds now = Clock::now() - sent;
        if (exchange.replyBytes == 0)
            exchange.toFirstReplyByte = now;
        exchange.toLastReplyByte = now;
        exchange.replyBytes += static_cast<std::size_t>(count);
        replies = assembler.Feed(std::span(buffer, static_cast<std::size_t>(count)));
    }
    ::close(fd);
    if (replies.empty())
        throw std::runtime_error("no reply");
    exchange.reply = replies.front();
    return exchange;
}

double WireSeconds(std::size_t bytes, int baud) {
    return static_cast<double>(bytes) * BitsPerByte / baud;
}
} // namespace

void tst_VirtualBoardPace::initTestCase() {
    QVERIFY2(board.start({QStringLiteral("--pace")}), qPrintable(board.errorString()));
}

void tst_VirtualBoardPace::repliesTakeTheirWireTime() {
    constexpr int Baud = 4800;
    const PacedExchange exchange = ReadBlocks(board.path(), B4800);

    QCOMPARE(exchange.reply.status, Status::Ok);
    QCOMPARE(exchange.reply.payload.size(), std::size_t(1 + 4 * BlocksPerRead));
    // The request is answered only once its bytes and the reply's first byte have been on the wire...
    QVERIFY2(exchange.toFirstReplyByte.count() >= LowerBoundShare * WireSeconds(exchange.requestBytes + 1, Baud),
             qPrintable(QString::number(exchange.toFirstReplyByte.count())));
    // ...and the reply comes byte after byte, not in one burst.
    const Seconds replyDuration = exchange.toLastReplyByte - exchange.toFirstReplyByte;
    QVERIFY2(replyDuration.count() >= LowerBoundShare * WireSeconds(exchange.replyBytes - 1, Baud),
             qPrintable(QString::number(replyDuration.count())));
}

void tst_VirtualBoardPace::pacesAtTheSpeedTheClientSet() {
    const PacedExchange slow = ReadBlocks(board.path(), B4800);
    const PacedExchange fast = ReadBlocks(board.path(), B57600);

    for (const auto &[exchange, baud] : {std::pair(&slow, 4800), std::pair(&fast, 57600)})
        qInfo("%d baud: %.1f ms for %.1f ms of wire time", baud, exchange->toLastReplyByte.count() * 1000,
              WireSeconds(exchange->requestBytes + exchange->replyBytes, baud) * 1000);
    QCOMPARE(fast.reply.status, Status::Ok);
    QVERIFY(fast.toLastReplyByte.count() >= LowerBoundShare * WireSeconds(fast.requestBytes + fast.replyBytes, 57600));
    // Twelve times the speed: far less than a third of the time, however busy the machine.
    QVERIFY2(fast.toLastReplyByte.count() < slow.toLastReplyByte.count() / 3,
             qPrintable(QStringLiteral("%1 s at 57600 baud, %2 s at 4800 baud")
                            .arg(fast.toLastReplyByte.count())
                            .arg(slow.toLastReplyByte.count())));
}

QTEST_APPLESS_MAIN(tst_VirtualBoardPace)
#include "tst_VirtualBoardPace.moc"
