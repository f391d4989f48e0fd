#include "link/TraceWriter.h"

#include "link/FrameTrace.h"

TraceWriter::TraceWriter() : out(stderr) {
    clock.start();
}

TraceWriter::TraceWriter(const QString &portName) : TraceWriter() {
    prefix = portName + QStringLiteral(": ");
}

TraceWriter::TraceWriter(QString *lines) : out(lines) {
    clock.start();
}

std::chrono::microseconds TraceWriter::Elapsed() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(clock.nsecsElapsed()));
}

void TraceWriter::WriteLine(const QString &line) {
    // One write a line, so that the lines of writers in other threads never break into it.
    out << prefix + line + u'\n';
    out.flush();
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
