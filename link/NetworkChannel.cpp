#include "link/NetworkChannel.h"

#include "link/NetworkAllowance.h"
#include "link/SerialError.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

NetworkChannel::NetworkChannel(QObject *parent) : PortChannel(parent), socket(this) {
    connect(&socket, &TcpSocket::ReadyRead, this, &NetworkChannel::HandleArrived);
    connect(&socket, &TcpSocket::BytesWritten, this, &PortChannel::BytesWritten);
    connect(&socket, &TcpSocket::Failed, this, [this](const QString &reason) {
        connectFailure = reason;
        DropConnection(reason);
    });
}

void NetworkChannel::Open(const PortAddress &target, const LineSettings &line) {
    address = target;
    try {
        Connect();
        SetUpLine(line);
    } catch (...) {
        socket.Abort();
        Reset();
        throw;
    }
    received.clear(); // bytes the board sent before we opened the port are not ours to read
    opened = true;
}

void NetworkChannel::Connect() {
    QElapsedTimer clock;
    clock.start();
    socket.ConnectToHost(address.host, address.port);
    const QDeadlineTimer deadline(AnswerLimit);
    while (socket.CurrentState() == TcpSocket::State::Connecting && !deadline.hasExpired())
        WaitAStep(deadline);
    if (!Connected()) {
        const QString reason = socket.CurrentState() == TcpSocket::State::Unconnected
                                   ? connectFailure
                                   : QStringLiteral("no answer within %1 ms").arg(AnswerLimit.count());
        socket.Abort();
        throw SerialError(QStringLiteral("Cannot connect to %1: %2").arg(address.text, reason));
    }
    roundTrip = std::chrono::milliseconds(clock.elapsed());
}

void NetworkChannel::WaitAStep(const QDeadlineTimer &deadline) {
    CheckWhileWaiting();
    QEventLoop wait;
    connect(&socket, &TcpSocket::Connected, &wait, &QEventLoop::quit);
    connect(&socket, &TcpSocket::ReadyRead, &wait, &QEventLoop::quit);
    connect(&socket, &TcpSocket::Failed, &wait, &QEventLoop::quit);
    QTimer::singleShot(std::min(deadline.remainingTime(), qint64{WaitCheckStep.count()}), &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void NetworkChannel::Close() {
    opened = false;
    socket.Abort();
    received.clear();
    Reset();
}

void NetworkChannel::Send(const QByteArray &bytes) {
    // A server that refuses a client (ser2net, while another holds the line) closes at once: a write would only
    // meet a closed socket.
    if (!Connected())
        throw SerialError(QStringLiteral("Cannot use %1: the server closed the connection").arg(address.text));
    socket.Write(bytes);
}

void NetworkChannel::Write(const QByteArray &bytes) {
    Send(Wrapped(bytes));
}

void NetworkChannel::DiscardOutput() {
    // Bytes handed to the connection cannot be taken back: a request that must not reach the board later
    // ends the connection instead.
    DropConnection(QStringLiteral("a request could not be sent and was dropped with the connection"));
}

void NetworkChannel::DiscardInput(InputDiscard reach) {
    ReadArrived(); // what a protocol over the connection reads among the bytes still counts
    received.clear();
    if (opened && reach == InputDiscard::WithServer)
        PurgeServerInput();
}

QByteArray NetworkChannel::ReadAll() {
    return std::exchange(received, {});
}

std::chrono::milliseconds NetworkChannel::Allowance() const {
    return std::max(NetworkAllowance::Floor, NetworkAllowance::RoundTrips * roundTrip);
}

void NetworkChannel::HandleArrived() {
    ReadArrived();
    if (opened && !received.isEmpty())
        emit ReadyRead();
}

void NetworkChannel::ReadArrived() {
    if (const QByteArray chunk = socket.ReadAll(); !chunk.isEmpty())
        received.append(TakeArrived(chunk));
}

void NetworkChannel::DropConnection(const QString &reason) {
    if (!opened)
        return;
    opened = false;
    socket.Abort();
    emit Lost(QStringLiteral("The connection to %1 was lost: %2").arg(address.text, reason));
}
