#pragma once

#include "link/PortAddress.h"
#include "link/PortChannel.h"
#include "link/TcpSocket.h"

#include <QDeadlineTimer>

#include <algorithm>

// A serial port served over TCP, raw: the bytes on the connection are the bytes on the line, whose speed and
// format are the server's. The round trip measured while connecting is the allowance a reply's time-out adds.
// Protocols over the connection build on it (Rfc2217Channel).
class NetworkChannel : public PortChannel {
    Q_OBJECT
public:
    static constexpr QLatin1String Scheme{"socket://"};

    explicit NetworkChannel(QObject *parent);

    void Open(const PortAddress &target, const LineSettings &line) override;
    void Close() override;
    bool IsOpen() const override { return opened; }
    void Write(const QByteArray &bytes) override;
    qint64 BytesToWrite() const override { return socket.BytesToWrite(); }
    void DiscardOutput() override;
    void DiscardInput(InputDiscard reach) override;
    qint64 BytesAvailable() const override { return received.size(); }
    QByteArray ReadAll() override;
    std::chrono::milliseconds Allowance() const override;

protected:
    // How long connecting, and each answer of the server while setting up, may take.
    static constexpr std::chrono::milliseconds AnswerLimit{5000};

    // What a protocol over the connection does: sets the line up once connected, takes what arrived and returns the
    // data in it, wraps data for the line, and drops what the server received and has not sent.
    virtual void SetUpLine(const LineSettings &) {}
    virtual QByteArray TakeArrived(const QByteArray &chunk) { return chunk; }
    virtual QByteArray Wrapped(const QByteArray &data) { return data; }
    virtual void PurgeServerInput() {}
    // Forgets what the connection that ended negotiated.
    virtual void Reset() {}

    bool Connected() const { return socket.CurrentState() == TcpSocket::State::Connected; }
    // Runs the event loop until the socket has news, the deadline passes or a step of the wait check is up,
    // calling the wait check first.
    void WaitAStep(const QDeadlineTimer &deadline);
    // Throws SerialError when the server closed the connection.
    void Send(const QByteArray &bytes);
    // A round trip measured while setting the line up; the allowance takes the longest.
    void MeasuredRoundTrip(std::chrono::milliseconds taken) { roundTrip = std::max(roundTrip, taken); }

    PortAddress address; // the one opened last

private:
    void Connect();
    // The socket's notification: reads what arrived and says so when it holds data.
    void HandleArrived();
    // Reads what arrived into the data kept for ReadAll.
    void ReadArrived();
    void DropConnection(const QString &reason);

    TcpSocket socket;
    QString connectFailure; // why the last connect failed
    bool opened = false;
    std::chrono::milliseconds roundTrip{};
    QByteArray received; // data that arrived and was not read yet
};
