#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Runs Debian's ser2net on 127.0.0.1 for the length of a test, in front of one serial device, with two
// accepters: raw TCP (socket://) and Telnet with the COM-port option (rfc2217://). Its own side of the line
// starts at `baud`, which an RFC 2217 client changes.
class Ser2netServer {
public:
    static constexpr int StartTimeoutMs = 10000;

    // When ser2net passes on what the device sent: at once (`chardelay: false`, as docs/cli.md configures it for
    // the board's request and reply), or gathered until the line has been quiet a moment, its default.
    enum class Forwarding { AtOnce, Gathered };

    Ser2netServer() = default;
    Ser2netServer(const Ser2netServer &) = delete;
    Ser2netServer &operator=(const Ser2netServer &) = delete;
    ~Ser2netServer();

    // False when ser2net is not installed or did not come up; errorString() says why.
    bool start(const QString &devicePath, int baud, Forwarding forwarding = Forwarding::AtOnce);
    // Ends ser2net at once, as a server that goes away does.
    void kill();

    QString socketAddress() const { return QStringLiteral("socket://127.0.0.1:%1").arg(socketPort); }
    QString rfc2217Address() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc2217Port); }
    QString errorString() const { return error; }

    // A port no one listens on now, for ser2net to take.
    static quint16 FreePort();
    // Whether a socket listens on 127.0.0.1 at the port, as the system's table tells, not by connecting: a
    // connection makes ser2net open the device.
    static bool IsListening(quint16 port);

private:
    bool WaitUntilListening(quint16 port);

    QTemporaryDir folder;
    QProcess process;
    quint16 socketPort = 0;
    quint16 rfc2217Port = 0;
    QString error;
};
