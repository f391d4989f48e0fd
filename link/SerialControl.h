#pragma once

#include "link/LineSettings.h"
#include "link/PortBindings.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

// The serial control the window talks to the board through: a port number and a settings text,
// open/close, an output written in one piece, the count still queued, a notification when bytes
// arrive, and a read of everything waiting. Failures throw SerialError.
class SerialControl : public QObject {
    Q_OBJECT
public:
    static constexpr int EventReceive = 2;

    explicit SerialControl(PortBindings bindings, QObject *parent = nullptr);

    int CommPort() const { return commPort; }
    void setCommPort(int portNumber);
    QString Settings() const { return settings; }
    // Throws SerialError, changing nothing, when the text is not a settings text.
    void setSettings(const QString &text);
    // The settings text as a value.
    const LineSettings &Line() const { return line; }
    // The device the current port number stands for.
    QString DevicePath() const { return bindings.PathOf(commPort); }

    bool PortOpen() const { return port.isOpen(); }
    void setPortOpen(bool open);

    void Output(const QByteArray &bytes);
    qint64 OutBufferCount() const;
    // Drops every byte still queued for sending, in the port and in the driver.
    void DiscardOutput();

    // Drops every received byte waiting, in the port and in the driver.
    void DiscardInput();

    int CommEvent() const { return commEvent; }
    qint64 InBufferCount() const;
    QByteArray Input();

signals:
    // Raised with CommEvent() == EventReceive whenever received bytes are waiting.
    void OnComm();
    // Output was written on, or the port closed: a wait on OutBufferCount() may look again.
    void OutputProgress();
    // The open port vanished (adapter pulled, peer gone); the port is closed already.
    void PortLost(const QString &message);

private:
    void Open();
    void Close();
    void HandleError(QSerialPort::SerialPortError error);
    bool DeviceGone() const;
    QString OpenFailureText() const;

    PortBindings bindings;
    QSerialPort port;
    int commPort = 1;
    QString settings = QStringLiteral("9600,n,8,1");
    LineSettings line = LineSettings::Parse(settings);
    int commEvent = 0;
};
