#pragma once

#include <QString>

// What a port text names: a local serial device, or a serial port served over the network, as
// "socket://HOST:PORT" (raw TCP) or "rfc2217://HOST:PORT" (Telnet with the COM-port option, through which the
// line's speed and format are set on the far side).
struct PortAddress {
    enum class Kind { Device, Socket, Rfc2217 };

    Kind kind = Kind::Device;
    QString text; // as given
    QString host;
    quint16 port = 0;

    bool IsNetwork() const { return kind != Kind::Device; }

    // The kind the text's scheme names, without checking the rest.
    static Kind KindOf(const QString &text);
    // Throws SerialError for a network address without a host or a port number from 1 to 65535.
    static PortAddress Parse(const QString &text);
};
