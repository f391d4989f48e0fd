#include "cli/TraceWriter.h"

#include "link/FrameTrace.h"

#include <QTextStream>

namespace {
void WriteLine(const QString &line) {
    QTextStream(stderr) << line << Qt::endl;
}
} // namespace

TraceWriter::TraceWriter() {
    clock.start();
}

std::chrono::microseconds TraceWriter::Elapsed() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(clock.nsecsElapsed()));
}

void TraceWriter::FrameSent(std::span<const std::uint8_t> wire, std::uint8_t cmd,
                            std::span<const std::uint8_t> payload) {
    WriteLine(FrameTrace::Sent(Elapsed(), wire, cmd, payload));
}

void TraceWriter::FrameReceived(std::span<const std::uint8_t> wire, std::span<const std::uint8_t> frame,
                                const Reply &reply) {
    WriteLine(FrameTrace::Received(Elapsed(), wire, frame, reply));
}

void TraceWriter::BytesDropped(std::span<const std::uint8_t> wire, Dropped why) {
    WriteLine(FrameTrace::Dropped(Elapsed(), wire, why));
}
