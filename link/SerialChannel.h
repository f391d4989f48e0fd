#pragma once

#include "link/PortChannel.h"

#include <QSerialPort>

// A serial device of this computer, through Qt Serial Port.
class SerialChannel : public PortChannel {
    Q_OBJECT
public:
    explicit SerialChannel(QObject *parent);

    void Open(const PortAddress &address, const LineSettings &line) override;
    void Close() override;
    bool IsOpen() const override { return port.isOpen(); }
    void Write(const QByteArray &bytes) override;
    qint64 BytesToWrite() const override { return port.bytesToWrite(); }
    void DiscardOutput() override { port.clear(QSerialPort::Output); }
    void DiscardInput(InputDiscard) override { port.clear(QSerialPort::Input); } // the driver is no further
    qint64 BytesAvailable() const override { return port.bytesAvailable(); }
    QByteArray ReadAll() override { return port.readAll(); }

private:
    void HandleError(QSerialPort::SerialPortError error);
    bool DeviceGone() const;
    QString OpenFailureText() const;

    QString path; // the device opened last
    QSerialPort port;
};
