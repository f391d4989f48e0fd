/*
 * Answers the requests that arrive on a pseudo-terminal and spoils a share of the answers on their
 * way back. The socket notifier passes each chunk that can be read to the request assembler, and a
 * completed request is answered at once: optional noise and one encoded reply are joined into a
 * single run of bytes, which goes out whole or in timed pieces. All random choices draw from the
 * one generator seeded in the constructor, so adding or moving a draw changes which faults a seed
 * gives. Reading and the delayed pieces both depend on the thread's event loop being run.
 */
#include "NoisyBoard.h"

#include "link/ReceiveAssembler.h"
#include "protocol/ReplyEncoder.h"

#include <QTimer>

#include <unistd.h>

namespace {
constexpr int MaxNoiseBytes = 64;
constexpr int MaxPieces = 4;
constexpr int PieceGapMs = 1; // long enough for each piece to reach the tool on its own
} // namespace

NoisyBoard::NoisyBoard(quint32 seed, Faults faults)
    : readable(line.Descriptor(), QSocketNotifier::Read), random(seed), faults(faults) {
    connect(&readable, &QSocketNotifier::activated, this, &NoisyBoard::ReadRequests);
}

void NoisyBoard::ReadRequests() {
    std::uint8_t buffer[512];
    const ssize_t n = ::read(line.Descriptor(), buffer, sizeof buffer);
    if (n <= 0)
        return;
    for (const Request &request : assembler.Feed(std::span(buffer, static_cast<std::size_t>(n))))
        Answer(request);
}

void NoisyBoard::Answer(const Request &request) {
    const BoardAnswer answer = board.Handle(request);
    const bool corrupt = Chance(faults.corruptPercent);
    corrupted += corrupt ? 1 : 0;
    std::vector<std::uint8_t> bytes;
    if (Chance(faults.noisePercent)) {
        ++noiseBursts;
        const QByteArray noise = Noise();
        bytes.assign(noise.begin(), noise.end());
    }
    const std::vector<std::uint8_t> reply = BuildReply(request.cmd, answer.status, answer.payload,
                                                       corrupt ? ReplyChecksum::Spoiled : ReplyChecksum::Correct);
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    WriteInPieces(bytes);
}

// Line noise as the tool must drop it: any bytes, frame starts and escape markers among them, that neither
// complete a frame nor leave an escape marker waiting to swallow the reply's own STX.
QByteArray NoisyBoard::Noise() {
    for (;;) {
        QByteArray noise(1 + static_cast<int>(random.bounded(MaxNoiseBytes)), Qt::Uninitialized);
        for (char &b : noise)
            b = static_cast<char>(random.bounded(256));
        // A new assembler for each try, so that bytes of a rejected candidate cannot influence the
        // verdict on the next.
        ReceiveAssembler probe;
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(noise.constData()),
                                     static_cast<std::size_t>(noise.size()));
        if (probe.Feed(bytes).empty() && !probe.EscapePending())
            return noise;
    }
}

void NoisyBoard::WriteInPieces(const std::vector<std::uint8_t> &bytes) {
    const QByteArray all(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (!Chance(faults.splitPercent) || all.size() < 2) {
        line.Write(all);
        return;
    }
    ++splitReplies;
    const int pieces = 2 + static_cast<int>(random.bounded(MaxPieces - 1));
    qsizetype start = 0;
    for (int piece = 0; piece < pieces && start < all.size(); ++piece) {
        // A piece before the last takes at least one byte and may take all that is left: with 10
        // bytes and start 0, end is 1 to 10. At 10 the loop ends early.
        const qsizetype end = piece == pieces - 1 ? all.size() : start + 1 + random.bounded(all.size() - start);
        const QByteArray part = all.mid(start, end - start);
        QTimer::singleShot(piece * PieceGapMs, this, [this, part] { line.Write(part); });
        start = end;
    }
}
