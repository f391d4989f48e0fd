#pragma once

#include "link/ReceiveAssembler.h"
#include "link/SerialControl.h"
#include "protocol/FrameEncoder.h"

#include <QObject>

#include <cstdint>
#include <span>

class TraceWriter;

// The program's one contact with the serial link: opens the device, sends request frames, and signals
// each completed reply. It reads the port itself, rather than through the window's BoardLink, because a
// trace needs the bytes as they came off the wire.
class BoardPort : public QObject {
    Q_OBJECT
public:
    // `trace` may be null; it must outlive the port.
    BoardPort(const QString &device, TraceWriter *trace, QObject *parent = nullptr);

    // Opens the device at the speed, no parity, 8 data bits, 1 stop bit. Throws SerialError naming the
    // device and the reason.
    void Open(int baud);
    void Send(std::uint8_t cmd, std::span<const std::uint8_t> payload);

signals:
    void ReplyReceived(const Reply &reply);
    // The open port vanished; the message names the device.
    void PortLost(const QString &message);

private:
    void ReadWaiting();

    TraceWriter *trace;
    SerialControl control;
    ReceiveAssembler assembler;
    SendBuffer SendBuf;
};
