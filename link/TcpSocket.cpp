#include "link/TcpSocket.h"

#include <QSocketNotifier>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_WIN
using Descriptor = SOCKET;
int LastError() {
    return WSAGetLastError();
}
bool WouldBlock(int error) {
    return error == WSAEWOULDBLOCK;
}
bool ConnectPending(int error) {
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}
void CloseSocket(qintptr descriptor) {
    ::closesocket(static_cast<Descriptor>(descriptor));
}
bool MakeNonBlocking(qintptr descriptor) {
    u_long on = 1;
    return ::ioctlsocket(static_cast<Descriptor>(descriptor), FIONBIO, &on) == 0;
}
constexpr int NoSignal = 0;

// Winsock is started once for the process, before its first socket.
void StartSockets() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    Q_UNUSED(started);
}
#else
using Descriptor = int;
int LastError() {
    return errno;
}
bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}
bool ConnectPending(int error) {
    return error == EINPROGRESS;
}
void CloseSocket(qintptr descriptor) {
    ::close(static_cast<Descriptor>(descriptor));
}
bool MakeNonBlocking(qintptr descriptor) {
    const int flags = ::fcntl(static_cast<Descriptor>(descriptor), F_GETFL);
    return flags >= 0 && ::fcntl(static_cast<Descriptor>(descriptor), F_SETFL, flags | O_NONBLOCK) == 0;
}
constexpr int NoSignal = MSG_NOSIGNAL; // a write to a closed connection fails rather than raising SIGPIPE
void StartSockets() {}
#endif

#ifdef Q_OS_WIN
#define SOCKET_ERROR_CODE(posix, windows) windows
#else
#define SOCKET_ERROR_CODE(posix, windows) posix
#endif

// The operator reads the system's failures in the words Qt Network used for them.
struct ErrorText {
    int code;
    const char *text;
};
constexpr ErrorText ErrorTexts[] = {
    {SOCKET_ERROR_CODE(ECONNREFUSED, WSAECONNREFUSED), "Connection refused"},
    {SOCKET_ERROR_CODE(ETIMEDOUT, WSAETIMEDOUT), "Connection timed out"},
    {SOCKET_ERROR_CODE(EHOSTUNREACH, WSAEHOSTUNREACH), "Host unreachable"},
    {SOCKET_ERROR_CODE(ENETUNREACH, WSAENETUNREACH), "Network unreachable"},
    {SOCKET_ERROR_CODE(EACCES, WSAEACCES), "Permission denied"},
    {SOCKET_ERROR_CODE(ECONNRESET, WSAECONNRESET), "The remote host closed the connection"},
    {SOCKET_ERROR_CODE(ENOTCONN, WSAENOTCONN), "The remote host closed the connection"},
    {SOCKET_ERROR_CODE(EPIPE, WSAESHUTDOWN), "The remote host closed the connection"},
};
#undef SOCKET_ERROR_CODE
const QString HostClosed = QStringLiteral("The remote host closed the connection");
const QString HostNotFound = QStringLiteral("Host not found");

QString Explained(int error) {
    for (const ErrorText &known : ErrorTexts)
        if (known.code == error)
            return QString::fromLatin1(known.text);
    return qt_error_string(error);
}

template <typename Value> void SetOption(qintptr descriptor, int level, int name, Value value) {
    ::setsockopt(static_cast<Descriptor>(descriptor), level, name, reinterpret_cast<const char *>(&value),
                 sizeof value);
}

// The longest a read takes from the system at once.
constexpr int ReadChunk = 16384;

// Data the server took and did not acknowledge for this long ends the connection: a host that vanished
// without closing it is noticed as a lost port, not as a board that stopped answering for ever.
constexpr unsigned int UnacknowledgedLimitMs = 5000;

// A server that holds back small segments until the last one is acknowledged (Nagle's rule; ser2net's default)
// would otherwise wait for our delayed acknowledgement, some 40 ms, before sending the rest of a reply or a reply
// that follows its answers to our Telnet commands. Linux falls back to delaying them, so this is asked after
// every read.
void AcknowledgeAtOnce([[maybe_unused]] qintptr descriptor) {
#ifdef Q_OS_LINUX
    SetOption(descriptor, IPPROTO_TCP, TCP_QUICKACK, int{1});
#endif
}

// A notifier is let go of later: it may be the one whose signal is being handled.
void Release(QSocketNotifier *&notifier) {
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}
} // namespace

struct TcpSocket::Endpoint {
    int family;
    sockaddr_storage address;
    socklen_t size;
};

// A look-up on its thread: the socket waiting for it, if it still does, and what it found.
struct TcpSocket::Lookup {
    std::mutex mutex;
    TcpSocket *waiting;
    std::vector<Endpoint> found;
};

TcpSocket::TcpSocket(QObject *parent) : QObject(parent) {
    StartSockets();
}

TcpSocket::~TcpSocket() {
    Abort();
}

void TcpSocket::ConnectToHost(const QString &host, quint16 port) {
    Abort();
    state = State::Connecting;
    lastFailure = HostNotFound;
    lookup = std::make_shared<Lookup>();
    lookup->waiting = this;
    std::thread([lookup = lookup, name = QUrl::toAce(host), service = QByteArray::number(port)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *list = nullptr;
        std::vector<Endpoint> found;
        if (::getaddrinfo(name.constData(), service.constData(), &hints, &list) == 0) {
            for (const addrinfo *each = list; each; each = each->ai_next) {
                Endpoint endpoint{each->ai_family, {}, static_cast<socklen_t>(each->ai_addrlen)};
                std::memcpy(&endpoint.address, each->ai_addr, each->ai_addrlen);
                found.push_back(endpoint);
            }
            ::freeaddrinfo(list);
        }
        const std::lock_guard hold(lookup->mutex);
        lookup->found = std::move(found);
        if (lookup->waiting)
            QMetaObject::invokeMethod(
                lookup->waiting, [socket = lookup->waiting, lookup] { socket->TakeLookup(lookup); },
                Qt::QueuedConnection);
    }).detach();
}

void TcpSocket::TakeLookup(const std::shared_ptr<Lookup> &done) {
    if (done != lookup)
        return; // a look-up given up on
    {
        const std::lock_guard hold(lookup->mutex);
        endpoints = std::move(lookup->found);
    }
    lookup.reset();
    ConnectToNext();
}

void TcpSocket::ConnectToNext() {
    while (!endpoints.empty()) {
        const Endpoint endpoint = endpoints.front();
        endpoints.erase(endpoints.begin());
        const auto created = ::socket(endpoint.family, SOCK_STREAM, IPPROTO_TCP);
        if (created == static_cast<Descriptor>(-1)) {
            lastFailure = Explained(LastError());
            continue;
        }
        descriptor = static_cast<qintptr>(created);
        if (!MakeNonBlocking(descriptor)) {
            lastFailure = Explained(LastError());
            CloseDescriptor();
            continue;
        }
        if (::connect(created, reinterpret_cast<const sockaddr *>(&endpoint.address), endpoint.size) == 0) {
            Watch(descriptor);
            FinishConnecting();
            return;
        }
        if (const int error = LastError(); !ConnectPending(error)) {
            lastFailure = Explained(error);
            CloseDescriptor();
            continue;
        }
        Watch(descriptor);
        writeNotifier->setEnabled(true);
        exceptionNotifier->setEnabled(true); // where Windows tells of a failed connect
        return;
    }
    Fail(lastFailure);
}

void TcpSocket::Watch(qintptr watched) {
    readNotifier = new QSocketNotifier(watched, QSocketNotifier::Read, this);
    writeNotifier = new QSocketNotifier(watched, QSocketNotifier::Write, this);
    exceptionNotifier = new QSocketNotifier(watched, QSocketNotifier::Exception, this);
    readNotifier->setEnabled(false);
    writeNotifier->setEnabled(false);
    exceptionNotifier->setEnabled(false);
    connect(readNotifier, &QSocketNotifier::activated, this, &TcpSocket::ReadFromSystem);
    connect(writeNotifier, &QSocketNotifier::activated, this,
            [this] { state == State::Connecting ? FinishConnecting() : WriteToSystem(); });
    connect(exceptionNotifier, &QSocketNotifier::activated, this, &TcpSocket::FinishConnecting);
}

void TcpSocket::FinishConnecting() {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(static_cast<Descriptor>(descriptor), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error),
                     &size) != 0)
        error = LastError();
    if (error != 0) {
        lastFailure = Explained(error);
        CloseDescriptor();
        ConnectToNext();
        return;
    }
    endpoints.clear();
    state = State::Connected;
    writeNotifier->setEnabled(!unsent.isEmpty());
    exceptionNotifier->setEnabled(false);
    readNotifier->setEnabled(true);
    SetConnectedOptions();
    emit Connected();
}

// A request goes out whole, at once; a peer that vanished without closing is noticed.
void TcpSocket::SetConnectedOptions() {
    SetOption(descriptor, IPPROTO_TCP, TCP_NODELAY, int{1});
    SetOption(descriptor, SOL_SOCKET, SO_KEEPALIVE, int{1});
#ifdef Q_OS_LINUX
    SetOption(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, UnacknowledgedLimitMs);
#endif
}

void TcpSocket::Write(const QByteArray &bytes) {
    unsent.append(bytes);
    WriteToSystem();
}

void TcpSocket::WriteToSystem() {
    if (state != State::Connected)
        return;
    qint64 written = 0;
    while (written < unsent.size()) {
        const auto sent = ::send(static_cast<Descriptor>(descriptor), unsent.constData() + written,
                                 static_cast<int>(unsent.size() - written), NoSignal);
        if (sent < 0) {
            const int error = LastError();
            if (WouldBlock(error))
                break;
            Fail(Explained(error));
            return;
        }
        written += sent;
    }
    unsent.remove(0, written);
    writeNotifier->setEnabled(!unsent.isEmpty());
    if (written > 0)
        emit BytesWritten();
}

void TcpSocket::ReadFromSystem() {
    const qsizetype before = received.size();
    QString ended;
    for (;;) {
        char chunk[ReadChunk];
        const auto got = ::recv(static_cast<Descriptor>(descriptor), chunk, ReadChunk, 0);
        if (got > 0) {
            received.append(chunk, got);
            continue;
        }
        if (got < 0 && WouldBlock(LastError()))
            break;
        ended = got == 0 ? HostClosed : Explained(LastError());
        break;
    }
    AcknowledgeAtOnce(descriptor);
    if (!ended.isEmpty())
        readNotifier->setEnabled(false); // the end stays readable: it is told once
    if (received.size() > before)
        emit ReadyRead();
    if (!ended.isEmpty() && state == State::Connected)
        Fail(ended);
}

void TcpSocket::Fail(const QString &reason) {
    Abort();
    emit Failed(reason);
}

void TcpSocket::Abort() {
    if (lookup) {
        const std::lock_guard hold(lookup->mutex);
        lookup->waiting = nullptr;
    }
    lookup.reset();
    endpoints.clear();
    CloseDescriptor();
    unsent.clear();
    received.clear();
    state = State::Unconnected;
}

void TcpSocket::CloseDescriptor() {
    Release(readNotifier);
    Release(writeNotifier);
    Release(exceptionNotifier);
    if (descriptor != -1)
        CloseSocket(descriptor);
    descriptor = -1;
}
