#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Debian's ser2net on 127.0.0.1 in front of several serial devices at once, one Telnet accepter with the COM-port
// option (rfc2217://) each, passing on what a device sends at once (`chardelay: false`, as docs/cli.md configures
// it), for the length of a bench. Throws when ser2net is missing or does not come up.
class Ser2netFront {
public:
    static constexpr int StartTimeoutMs = 10000;

    Ser2netFront(const QStringList &devices, int baud);
    Ser2netFront(const Ser2netFront &) = delete;
    Ser2netFront &operator=(const Ser2netFront &) = delete;
    ~Ser2netFront();

    // The address of each device, in their order.
    QStringList addresses() const { return deviceAddresses; }

private:
    void WaitUntilListening(quint16 port);

    QTemporaryDir folder;
    QProcess process;
    QStringList deviceAddresses;
};
