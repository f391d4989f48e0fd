#pragma once

#include <QString>
#include <QStringList>

class PortChannel;
class QObject;
struct PortScheme;

// What a port text names: a local serial device, or a serial port served over the network, as SCHEME://HOST:PORT
// with one of the schemes of the table in PortAddress.cpp, each with its own channel.
struct PortAddress {
    QString text;                       // as given
    const PortScheme *scheme = nullptr; // none for a local device
    QString host;
    quint16 port = 0;

    bool IsNetwork() const { return scheme != nullptr; }
    // The same port, as the operator wrote it.
    friend bool operator==(const PortAddress &a, const PortAddress &b) { return a.text == b.text; }

    // A channel of the kind that opens this address.
    PortChannel *NewChannel(QObject *parent) const;

    // The device or scheme the text names, without reading the host and port.
    static PortAddress Named(const QString &text);
    // Throws SerialError for a network address without a host or a port number from 1 to 65535.
    static PortAddress Parse(const QString &text);

    // The schemes' forms as the help writes them, "socket://HOST:PORT or ...", with or without what each is.
    static QString NetworkForms();
    static QString NetworkFormsDescribed();
    // The schemes as typed, "socket://", for completing a word.
    static QStringList NetworkPrefixes();
};
