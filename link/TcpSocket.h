#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;

// A TCP connection on the system's own sockets (POSIX, Winsock on Windows), watched by QSocketNotifier. Ports on
// the network use it rather than Qt Network, whose library brings Kerberos, GSSAPI and a proxy library into every
// process linked with it, whether it opens a port on the network or not. The host's name is looked up on a thread
// of its own, so that whoever waits for the connection keeps its event loop, and hears a stop, meanwhile.
class TcpSocket : public QObject {
    Q_OBJECT
public:
    enum class State { Unconnected, Connecting, Connected };

    explicit TcpSocket(QObject *parent = nullptr);
    ~TcpSocket() override;
    TcpSocket(const TcpSocket &) = delete;
    TcpSocket &operator=(const TcpSocket &) = delete;

    // Looks the host up and connects to each of its addresses in turn; Connected or Failed tells how it ended.
    void ConnectToHost(const QString &host, quint16 port);
    State CurrentState() const { return state; }

    // Queues the bytes and hands the system what it takes now, the rest as it takes them.
    void Write(const QByteArray &bytes);
    qint64 BytesToWrite() const { return unsent.size(); }
    QByteArray ReadAll() { return std::exchange(received, {}); }
    // Ends the connection, or the attempt, at once: unsent bytes are dropped and no signal follows.
    void Abort();

signals:
    void Connected();
    void ReadyRead();
    void BytesWritten();
    // The connection ended, or could not be made; the socket is unconnected already.
    void Failed(const QString &reason);

private:
    struct Endpoint;
    struct Lookup;

    void TakeLookup(const std::shared_ptr<Lookup> &lookup);
    void ConnectToNext();
    void FinishConnecting();
    void SetConnectedOptions();
    void ReadFromSystem();
    void WriteToSystem();
    void Fail(const QString &reason);
    void CloseDescriptor();
    void Watch(qintptr descriptor);

    State state = State::Unconnected;
    qintptr descriptor = -1;
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QSocketNotifier *exceptionNotifier = nullptr;
    std::shared_ptr<Lookup> lookup;  // the look-up this socket waits for, if any
    std::vector<Endpoint> endpoints; // the host's addresses not tried yet
    QString lastFailure;
    QByteArray unsent;
    QByteArray received;
};
