#include "link/SerialControl.h"

#include "link/SerialError.h"

SerialControl::SerialControl(PortBindings bindings, QObject *parent) : QObject(parent), bindings(std::move(bindings)) {
    TakeChannelFor(PortAddress::Named(path));
}

void SerialControl::TakeChannelFor(const PortAddress &address) {
    if (channel && address.scheme == channelScheme)
        return;
    delete channel;
    channel = address.NewChannel(this);
    channelScheme = address.scheme;
    channel->SetWaitCheck(waitCheck);
    connect(channel, &PortChannel::ReadyRead, this, &SerialControl::OnComm);
    connect(channel, &PortChannel::BytesWritten, this, &SerialControl::OutputProgress);
    connect(channel, &PortChannel::Lost, this, [this](const QString &message) {
        emit OutputProgress();
        emit PortLost(message);
    });
}

void SerialControl::SetWaitCheck(std::function<void()> check) {
    waitCheck = std::move(check);
    channel->SetWaitCheck(waitCheck);
}

void SerialControl::setCommPort(int portNumber) {
    if (PortOpen())
        throw SerialError(QStringLiteral("The port number cannot be changed while the port is open"));
    if (bindings.PathOf(portNumber).isEmpty())
        throw SerialError(QStringLiteral("There is no serial port number %1").arg(portNumber));
    commPort = portNumber;
    path = bindings.PathOf(commPort);
    TakeChannelFor(PortAddress::Named(path));
}

void SerialControl::setSettings(const QString &text) {
    line = LineSettings::Parse(text);
}

void SerialControl::setPortOpen(bool open) {
    if (open == PortOpen()) {
        if (open)
            throw SerialError(QStringLiteral("The port %1 is already open").arg(DevicePath()));
        return;
    }
    if (!open) {
        Close();
        return;
    }
    Open(PortAddress::Parse(bindings.PathOf(commPort)), line);
}

void SerialControl::Open(const PortAddress &address, const LineSettings &settings) {
    if (PortOpen())
        throw SerialError(QStringLiteral("The port %1 is already open").arg(path));
    path = address.text;
    line = settings;
    TakeChannelFor(address);
    channel->Open(address, line);
}

void SerialControl::Close() {
    channel->Close();
    emit OutputProgress();
}

void SerialControl::Output(const QByteArray &bytes) {
    if (!PortOpen())
        throw SerialError(QStringLiteral("The port is not open"));
    channel->Write(bytes);
}

qint64 SerialControl::OutBufferCount() const {
    return PortOpen() ? channel->BytesToWrite() : 0;
}

void SerialControl::DiscardOutput() {
    if (PortOpen())
        channel->DiscardOutput();
}

void SerialControl::DiscardInput(InputDiscard reach) {
    if (PortOpen())
        channel->DiscardInput(reach);
}

qint64 SerialControl::InBufferCount() const {
    if (!PortOpen())
        throw SerialError(QStringLiteral("The port is not open"));
    return channel->BytesAvailable();
}

QByteArray SerialControl::Input() {
    if (!PortOpen())
        throw SerialError(QStringLiteral("The port is not open"));
    return channel->ReadAll();
}
