#include "link/SerialControl.h"

#include "link/PortAddress.h"
#include "link/SerialChannel.h"
#include "link/SerialError.h"

#ifdef QUORVAN_NETWORK_PORTS
#include "link/NetworkChannel.h"
#else
namespace {
// The channel of a network address in a build without Qt Network: it says so when it is opened.
class NetworkChannel : public PortChannel {
public:
    NetworkChannel(const QString &address, QObject *parent) : PortChannel(parent), address(address) {}

    void Open(const LineSettings &) override {
        throw SerialError(QStringLiteral("Cannot connect to %1: this build has no ports on the network (it was "
                                         "built without Qt Network)")
                              .arg(address));
    }
    void Close() override {}
    bool IsOpen() const override { return false; }
    void Write(const QByteArray &) override {}
    qint64 BytesToWrite() const override { return 0; }
    void DiscardOutput() override {}
    void DiscardInput(InputDiscard) override {}
    qint64 BytesAvailable() const override { return 0; }
    QByteArray ReadAll() override { return {}; }

private:
    QString address;
};
} // namespace
#endif

SerialControl::SerialControl(PortBindings bindings, QObject *parent) : QObject(parent), bindings(std::move(bindings)) {
    MakeChannel();
}

void SerialControl::MakeChannel() {
    delete channel;
    channel = nullptr;
    const QString path = DevicePath();
    if (PortAddress::KindOf(path) == PortAddress::Kind::Device)
        channel = new SerialChannel(path, this);
    else
        channel = new NetworkChannel(path, this);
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
    if (portNumber == commPort)
        return;
    commPort = portNumber;
    MakeChannel();
}

void SerialControl::setSettings(const QString &text) {
    line = LineSettings::Parse(text);
    settings = text;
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
    channel->Open(line);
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
