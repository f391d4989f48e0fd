#include "link/BoardLink.h"

#include <QEventLoop>

BoardLink::BoardLink(PortBindings bindings, QObject *parent) : QObject(parent), control(std::move(bindings), this) {
    connect(&control, &SerialControl::OnComm, this, &BoardLink::commBoardComm);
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
    const std::vector<std::uint8_t> frame = BuildFrame(cmd, payload, SendBuf);
    control.Output(QByteArray(reinterpret_cast<const char *>(frame.data()), static_cast<qsizetype>(frame.size())));
    WaitForDrain();
}

void BoardLink::WaitForDrain() {
    // Sleep in an event loop until the port reports progress, instead of polling the count.
    while (control.OutBufferCount() > 0) {
        QEventLoop wait;
        connect(&control, &SerialControl::OutputProgress, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

void BoardLink::commBoardComm() {
    if (control.CommEvent() != SerialControl::EventReceive || control.InBufferCount() <= 0)
        return;
    const QByteArray chunk = control.Input();
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t *>(chunk.constData()), static_cast<std::size_t>(chunk.size()));
    for (const Reply &reply : assembler.Feed(bytes))
        emit ReplyReceived(reply);
}
