#pragma once

#include "link/LineSettings.h"
#include "link/PortBindings.h"
#include "link/PortChannel.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <functional>

// The serial control the programs talk to the board through: an address and line settings to open, or the window's
// port number and settings text; open/close, an output written in one piece, the count still queued, a notification
// when bytes arrive, and a read of everything waiting. Failures throw SerialError. An address, and a port number,
// stands for a local serial device or for a serial port on the network (see PortAddress).
class SerialControl : public QObject {
    Q_OBJECT
public:
    explicit SerialControl(PortBindings bindings, QObject *parent = nullptr);

    int CommPort() const { return commPort; }
    void setCommPort(int portNumber);
    QString Settings() const { return line.Text(); }
    // Throws SerialError, changing nothing, when the text is not a settings text.
    void setSettings(const QString &text);
    const LineSettings &Line() const { return line; }
    // The device or network address opened last, or the current port number stands for.
    QString DevicePath() const { return path; }

    bool PortOpen() const { return channel->IsOpen(); }
    // Opens the current port number's device or address with the current settings, or closes it.
    void setPortOpen(bool open);
    // Opens the address with the settings, which become the current ones.
    void Open(const PortAddress &address, const LineSettings &settings);

    void Output(const QByteArray &bytes);
    qint64 OutBufferCount() const;
    // Drops every byte still queued for sending, in the port and in the driver.
    void DiscardOutput();

    // Drops every received byte waiting, in the port and in the driver, and as `reach` says on the far side.
    void DiscardInput(InputDiscard reach);

    qint64 InBufferCount() const;
    QByteArray Input();

    // What a reply's time-out must allow beyond the line's own time: the network's round trip, or none.
    std::chrono::milliseconds ReplyAllowance() const { return channel->Allowance(); }
    // What opening the port calls while it waits for the far side (PortChannel::SetWaitCheck), and a send while its
    // bytes go out (CheckWhileWaiting).
    void SetWaitCheck(std::function<void()> check);
    // Calls the wait check, if any: what it throws ends the wait.
    void CheckWhileWaiting() const {
        if (waitCheck)
            waitCheck();
    }

signals:
    // Raised whenever received bytes are waiting.
    void OnComm();
    // Output was written on, or the port closed: a wait on OutBufferCount() may look again.
    void OutputProgress();
    // The open port vanished (adapter pulled, peer gone); the port is closed already.
    void PortLost(const QString &message);

private:
    // Makes a channel of the kind the address needs, unless the one there is of that kind.
    void TakeChannelFor(const PortAddress &address);
    void Close();

    PortBindings bindings;
    PortChannel *channel = nullptr;
    const PortScheme *channelScheme = nullptr; // the kind of address the channel opens
    int commPort = 1;
    QString path = bindings.PathOf(commPort);
    LineSettings line;
    std::function<void()> waitCheck;
};
