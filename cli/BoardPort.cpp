/*
 * Carries frames between a serial control and Qt signals. Send builds a frame, traces it if there
 * is a trace, and outputs it. Received bytes go from the control's OnComm through ReadWaiting to
 * the assembler, whose completed replies are emitted.
 */
#include "cli/BoardPort.h"

#include "cli/TraceWriter.h"

namespace {
constexpr int OnlyPort = 1;
}

BoardPort::BoardPort(const QString &device, TraceWriter *trace, QObject *parent)
    : QObject(parent), trace(trace), control(PortBindings{device, {}}, this) {
    assembler.SetObserver(trace);
    connect(&control, &SerialControl::OnComm, this, &BoardPort::ReadWaiting);
    connect(&control, &SerialControl::PortLost, this, &BoardPort::PortLost);
}

void BoardPort::Open(int baud) {
    control.setCommPort(OnlyPort);
    // At 9600 baud this is "9600,n,8,1".
    control.setSettings(QStringLiteral("%1,n,8,1").arg(baud));
    control.setPortOpen(true);
}

void BoardPort::Send(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    const std::vector<std::uint8_t> frame = BuildFrame(cmd, payload, SendBuf);
    if (trace)
        trace->FrameSent(frame, cmd, payload);
    control.Output(QByteArray(reinterpret_cast<const char *>(frame.data()), static_cast<qsizetype>(frame.size())));
}

void BoardPort::ReadWaiting() {
    if (!control.PortOpen() || control.InBufferCount() <= 0)
        return;
    const QByteArray chunk = control.Input();
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t *>(chunk.constData()), static_cast<std::size_t>(chunk.size()));
    // A chunk can end inside a frame, so one read may emit no reply.
    for (const Reply &reply : assembler.Feed(bytes))
        emit ReplyReceived(reply);
}
