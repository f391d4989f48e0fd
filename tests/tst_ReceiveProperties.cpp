// Randomised properties of the receive assembler, from a fixed seed that is printed at start.
// QUORVAN_PROPERTY_SEED=<number> replays the run with another seed.

#include "FrameTestSupport.h"

#include "link/ReceiveAssembler.h"
#include "protocol/Frame.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <random>

class tst_ReceiveProperties : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void validRepliesCutAnywhereArriveOnceInOrder();
    void garbageStaysInTheBufferAndTheNextFrameArrives();
};

namespace {
constexpr std::uint32_t DefaultSeed = 0x51C0FFEE;
constexpr int Iterations = 3000;
constexpr int MaxRepliesPerStream = 8;
constexpr int MaxCuts = 12;
constexpr int MaxGarbageRun = 40;
constexpr int MaxCommonPayload = 16; // most replies are short; one in ten may be as long as a frame allows
constexpr int MaxGarbageSize = 700;  // enough for more than one buffer overflow
constexpr std::size_t MaxPayload = ReceiveAssembler::BufferSize - Frame::Overhead - Frame::ReplyFields;
constexpr std::array SpecialBytes{Frame::STX, Frame::ETX, Frame::DLE};

std::uint32_t Seed() {
    bool ok = false;
    const std::uint32_t seed = qEnvironmentVariable("QUORVAN_PROPERTY_SEED").toUInt(&ok);
    return ok ? seed : DefaultSeed;
}

class RandomSource {
public:
    explicit RandomSource(std::uint32_t seed) : engine(seed) {}

    qsizetype Between(qsizetype low, qsizetype high) { return std::uniform_int_distribution(low, high)(engine); }
    bool OneIn(int n) { return Between(1, n) == 1; }

    // About a third of the bytes are special, so that stuffing and stray frame starts are frequent.
    std::uint8_t Byte() {
        if (OneIn(3))
            return SpecialBytes[static_cast<std::size_t>(Between(0, std::ssize(SpecialBytes) - 1))];
        return static_cast<std::uint8_t>(Between(0, 0xFF));
    }

    // CMD travels unstuffed, so a board never answers with a special value there.
    std::uint8_t CommandCode() {
        std::uint8_t cmd = 0;
        do
            cmd = static_cast<std::uint8_t>(Between(0, 0xFF));
        while (Frame::IsSpecial(cmd));
        return cmd;
    }

    Reply AnyReply() {
        const qsizetype size =
            OneIn(10) ? Between(0, static_cast<qsizetype>(MaxPayload)) : Between(0, MaxCommonPayload);
        Reply reply{CommandCode(), Byte(), {}};
        for (qsizetype i = 0; i < size; ++i)
            reply.payload.push_back(Byte());
        return reply;
    }

private:
    std::mt19937 engine;
};

// Positions right after an escape marker, where a cut parts the marker from the byte it escapes.
std::vector<qsizetype> AfterEscapeMarkers(const QByteArray &stream) {
    std::vector<qsizetype> positions;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        if (quint8(stream[i]) == Frame::DLE)
            positions.push_back(++i);
    }
    return positions;
}

QList<QByteArray> CutRandomly(const QByteArray &stream, RandomSource &random) {
    std::vector<qsizetype> cuts{0, stream.size()};
    for (qsizetype i = random.Between(0, MaxCuts); i > 0; --i)
        cuts.push_back(random.Between(0, stream.size()));
    const std::vector<qsizetype> afterMarkers = AfterEscapeMarkers(stream);
    if (!afterMarkers.empty() && random.OneIn(2))
        cuts.push_back(afterMarkers[static_cast<std::size_t>(random.Between(0, std::ssize(afterMarkers) - 1))]);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    QList<QByteArray> chunks;
    for (std::size_t i = 1; i < cuts.size(); ++i)
        chunks.append(stream.sliced(cuts[i - 1], cuts[i] - cuts[i - 1]));
    return chunks;
}

// Random bytes mixed with cut-off replies and frame starts whose LEN no frame can reach.
QByteArray Garbage(RandomSource &random) {
    const qsizetype size = random.Between(0, MaxGarbageSize);
    QByteArray garbage;
    while (garbage.size() < size) {
        switch (random.Between(0, 2)) {
        case 0:
            for (qsizetype i = random.Between(1, MaxGarbageRun); i > 0; --i)
                garbage.append(char(random.Byte()));
            break;
        case 1: {
            const QByteArray frame = EncodeReply(random.AnyReply());
            garbage.append(frame.first(random.Between(1, frame.size() - 1)));
            break;
        }
        default:
            garbage.append(char(Frame::STX)).append(char(random.Between(0xFE, 0xFF)));
        }
    }
    return garbage;
}

QList<Reply> Feed(ReceiveAssembler &assembler, const QByteArray &chunk) {
    const std::vector<Reply> replies = assembler.Feed(AsSpan(chunk));
    return {replies.begin(), replies.end()};
}
} // namespace

void tst_ReceiveProperties::initTestCase() {
    qInfo("seed %u, %d iterations per property", Seed(), Iterations);
}

void tst_ReceiveProperties::validRepliesCutAnywhereArriveOnceInOrder() {
    RandomSource random(Seed());
    for (int iteration = 0; iteration < Iterations; ++iteration) {
        QList<Reply> sent;
        QByteArray stream;
        for (qsizetype i = random.Between(1, MaxRepliesPerStream); i > 0; --i) {
            sent.append(random.AnyReply());
            stream.append(EncodeReply(sent.back()));
        }

        ReceiveAssembler assembler;
        QList<Reply> received;
        const QList<QByteArray> chunks = CutRandomly(stream, random);
        for (const QByteArray &chunk : chunks)
            received.append(Feed(assembler, chunk));

        if (received != sent)
            qWarning() << "iteration" << iteration << "chunks" << chunks;
        QCOMPARE(received, sent);
    }
}

void tst_ReceiveProperties::garbageStaysInTheBufferAndTheNextFrameArrives() {
    RandomSource random(Seed());
    for (int iteration = 0; iteration < Iterations; ++iteration) {
        ReceiveAssembler assembler;
        const QList<QByteArray> chunks = CutRandomly(Garbage(random), random);
        for (const QByteArray &chunk : chunks) {
            for (const Reply &reply : Feed(assembler, chunk))
                QVERIFY(reply.payload.size() <= MaxPayload);
            QVERIFY(assembler.Held().size() <= ReceiveAssembler::BufferSize);
        }

        // An escape marker left pending by the garbage takes the next STX as data, as it would any byte;
        // the frame after that one must arrive all the same.
        const bool stxTakenAsData = assembler.EscapePending();
        const Reply first = random.AnyReply();
        const Reply second = random.AnyReply();
        const QList<Reply> firstReceived = Feed(assembler, EncodeReply(first));
        const QList<Reply> secondReceived = Feed(assembler, EncodeReply(second));

        if (!stxTakenAsData && firstReceived != QList{first})
            qWarning() << "iteration" << iteration << "garbage chunks" << chunks;
        if (!stxTakenAsData)
            QCOMPARE(firstReceived, QList{first});
        QCOMPARE(secondReceived, QList{second});
    }
}

QTEST_APPLESS_MAIN(tst_ReceiveProperties)
#include "tst_ReceiveProperties.moc"
