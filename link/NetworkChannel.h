#pragma once

#include "link/PortAddress.h"
#include "link/PortChannel.h"
#include "link/TelnetCodec.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <bitset>
#include <functional>
#include <map>

// A serial port served over TCP: raw (socket://), or Telnet with the COM-port option (rfc2217://), through
// which the line's speed and format are set, and its buffers purged, on the far side. The round trip measured
// while connecting is the allowance a reply's time-out adds.
class NetworkChannel : public PortChannel {
    Q_OBJECT
public:
    // `text` is a network address as PortAddress reads it; opening checks it.
    NetworkChannel(const QString &text, QObject *parent);

    void Open(const LineSettings &line) override;
    void Close() override;
    bool IsOpen() const override { return opened; }
    void Write(const QByteArray &bytes) override;
    qint64 BytesToWrite() const override { return socket.bytesToWrite(); }
    void DiscardOutput() override;
    void DiscardInput(InputDiscard reach) override;
    qint64 BytesAvailable() const override { return received.size(); }
    QByteArray ReadAll() override;
    std::chrono::milliseconds Allowance() const override;

private:
    bool IsTelnet() const { return address.kind == PortAddress::Kind::Rfc2217; }
    void Connect();
    void SetUpComPort(const LineSettings &line);
    void CheckComPortAnswers(const LineSettings &line);
    void WaitFor(const std::function<bool()> &done, const QString &what);
    // Runs the event loop until the socket has news, the deadline passes or a step of the wait check is up,
    // calling the wait check first.
    void WaitAStep(const QDeadlineTimer &deadline);
    void Send(const Telnet::Bytes &bytes);

    // The socket's notification: reads what arrived and says so when it holds data.
    void TakeArrived();
    // Reads what arrived: the data kept for ReadAll, the Telnet commands answered or noted.
    void ReadArrived();
    void Answer(const Telnet::Negotiation &negotiation);
    void DropConnection(const QString &reason);

    PortAddress address;
    QTcpSocket socket;
    bool opened = false;
    std::chrono::milliseconds roundTrip{};
    QByteArray received; // data that arrived and was not read yet

    Telnet::Decoder decoder;
    std::bitset<256> localOn, remoteOn;  // options in force on our side and on the server's
    std::bitset<256> willAsked, doAsked; // our requests not answered yet
    bool comPortRefused = false;
    std::map<std::uint8_t, Telnet::Bytes> comPortAnswers; // the server's last answer to each COM-port command
};
