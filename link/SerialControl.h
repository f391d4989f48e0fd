#pragma once

#include "link/LineSettings.h"
#include "link/PortBindings.h"
#include "link/PortChannel.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <functional>

// The serial control the window talks to the board through: a port number and a settings text,
// open/close, an output written in one piece, the count still queued, a notification when bytes
// arrive, and a read of everything waiting. Failures throw SerialError. A port number stands for a local
// serial device or for a serial port on the network (see PortAddress).
class SerialControl : public QObject {
    Q_OBJECT
public:
    explicit SerialControl(PortBindings bindings, QObject *parent = nullptr);

    int CommPort() const { return commPort; }
    void setCommPort(int portNumber);
    QString Settings() const { return settings; }
    // Throws SerialError, changing nothing, when the text is not a settings text.
    void setSettings(const QString &text);
    // The settings text as a value.
    const LineSettings &Line() const { return line; }
    // The device or network address the current port number stands for.
    QString DevicePath() const { return bindings.PathOf(commPort); }

    bool PortOpen() const { return channel->IsOpen(); }
    void setPortOpen(bool open);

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
    // Makes the channel for the current port number's device or address, replacing the previous one.
    void MakeChannel();
    void Close();

    PortBindings bindings;
    PortChannel *channel = nullptr;
    int commPort = 1;
    QString settings = QStringLiteral("9600,n,8,1");
    LineSettings line = LineSettings::Parse(settings);
    std::function<void()> waitCheck;
};
