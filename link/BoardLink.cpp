#include "link/BoardLink.h"

#include "link/SerialError.h"
#include "link/TraceWriter.h"
#include "protocol/WireTime.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace {
// What the wait allows beyond the frame's own wire time, for a busy machine and an adapter's own buffering.
constexpr std::chrono::milliseconds DrainMargin{2000};
} // namespace

BoardLink::BoardLink(PortBindings bindings, QObject *parent) : QObject(parent), control(std::move(bindings), this) {
    connect(&control, &SerialControl::OnComm, this, &BoardLink::commBoardComm);
}

void BoardLink::SetTrace(TraceWriter *newTrace) {
    trace = newTrace;
    assembler.SetObserver(newTrace);
}

void BoardLink::Open(const PortAddress &address, const LineSettings &line) {
    ClosePort();
    control.Open(address, line);
}

void BoardLink::OpenPort(int portNumber, const QString &speed) {
    ClosePort();
    control.setCommPort(portNumber);
    control.setSettings(speed + QStringLiteral(",n,8,1"));
    control.setPortOpen(true);
}

void BoardLink::ClosePort() {
    if (control.PortOpen())
        control.setPortOpen(false);
}

void BoardLink::SendCmd(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    if (sending)
        throw SerialError(
            QStringLiteral("A request to %1 is still being sent; the new one was not sent").arg(control.DevicePath()));
    const QScopedValueRollback markSending(sending, true);
    const std::vector<std::uint8_t> frame = BuildFrame(cmd, payload, SendBuf);
    control.Output(QByteArray(reinterpret_cast<const char *>(frame.data()), static_cast<qsizetype>(frame.size())));
    if (trace)
        trace->FrameSent(frame, cmd, payload);
    WaitForDrain(DrainTimeLimit(frame.size()));
}

std::chrono::milliseconds BoardLink::DrainTimeLimit(std::size_t frameBytes) const {
    const LineSettings &line = control.Line();
    const auto wireTime = WireTime::Of(frameBytes, line.baudRate, line.BitsPerCharacter());
    return std::chrono::ceil<std::chrono::milliseconds>(wireTime) + DrainMargin;
}

void BoardLink::WaitForDrain(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    // Sleep in an event loop until the port reports progress or the time is up, instead of polling the count.
    // Clicks wait until the send is over, so that no other operation starts inside it.
    while (control.OutBufferCount() > 0) {
        if (deadline.hasExpired())
            DiscardStalledOutput(limit);
        CheckWhileDraining();
        QEventLoop wait;
        connect(&control, &SerialControl::OutputProgress, &wait, &QEventLoop::quit);
        QTimer::singleShot(std::min(deadline.remainingTime(), qint64{PortChannel::WaitCheckStep.count()}), &wait,
                           &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void BoardLink::CheckWhileDraining() {
    try {
        control.CheckWhileWaiting();
    } catch (...) {
        control.DiscardOutput(); // as for a stalled output: the rest must not reach the board later
        throw;
    }
}

void BoardLink::DiscardStalledOutput(std::chrono::milliseconds waited) {
    // A request reported as failed must not reach the board later, when the line moves again. The port
    // stays open and the connection as it was: the operator may try again, or connect anew.
    control.DiscardOutput();
    throw SerialError(QStringLiteral("The output to %1 did not drain within %2 ms: flow control may be holding the "
                                     "line, or its driver is stuck. The request was not sent")
                          .arg(control.DevicePath())
                          .arg(waited.count()));
}

void BoardLink::DiscardReceived(InputDiscard reach) {
    control.DiscardInput(reach);
    assembler.Discard();
}

void BoardLink::commBoardComm() {
    if (!control.PortOpen() || control.InBufferCount() <= 0)
        return;
    const QByteArray chunk = control.Input();
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t *>(chunk.constData()), static_cast<std::size_t>(chunk.size()));
    for (const Reply &reply : assembler.Feed(bytes))
        emit ReplyReceived(reply);
}
