#pragma once

#include "link/LineSettings.h"
#include "link/PortAddress.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <functional>

// One way to the board's serial line, a local device or a server on the network: bytes out, bytes in, and
// notice of a line that went away. Failures throw SerialError with a text for the operator.
// How far dropping the received bytes reaches: the port's own buffers, or the server's as well for a port on the
// network. Reaching the server takes a message it answers, and the answer delays the board's next reply there (the
// server holds small writes until the one before is acknowledged), so it is kept for where a late reply may be on
// its way.
enum class InputDiscard { Local, WithServer };

class PortChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the address, of the channel's kind, and sets the line's speed and format; bytes waiting from before are
    // dropped.
    virtual void Open(const PortAddress &address, const LineSettings &line) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual void Write(const QByteArray &bytes) = 0;
    virtual qint64 BytesToWrite() const = 0;
    // Drops every byte not yet sent, here and on the far side, or ends a connection that cannot drop them.
    virtual void DiscardOutput() = 0;
    // Drops every received byte waiting, here and, as `reach` says, on the far side.
    virtual void DiscardInput(InputDiscard reach) = 0;
    virtual qint64 BytesAvailable() const = 0;
    virtual QByteArray ReadAll() = 0;

    // What a reply's time-out must allow beyond the line's own time: the network's round trip, or none.
    virtual std::chrono::milliseconds Allowance() const { return {}; }

    // Called again and again while opening waits for the far side, at least every WaitCheckStep; what it throws
    // ends the wait and leaves Open with the channel closed. It is how a program hears a stop asked for meanwhile.
    void SetWaitCheck(std::function<void()> check) { waitCheck = std::move(check); }
    static constexpr std::chrono::milliseconds WaitCheckStep{50};

signals:
    void ReadyRead();
    void BytesWritten();
    // The open line went away; the channel is closed already.
    void Lost(const QString &message);

protected:
    void CheckWhileWaiting() const {
        if (waitCheck)
            waitCheck();
    }

private:
    std::function<void()> waitCheck;
};
