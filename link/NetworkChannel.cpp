#include "link/NetworkChannel.h"

#include "link/NetworkAllowance.h"
#include "link/SerialError.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <array>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {
using namespace std::chrono_literals;

// How long connecting, and each answer of the Telnet server while setting up, may take.
constexpr std::chrono::milliseconds AnswerLimit = 5s;
// Data the server took and did not acknowledge for this long ends the connection: a host that vanished
// without closing it is noticed as a lost port, not as a board that stopped answering for ever.
constexpr std::chrono::milliseconds UnacknowledgedLimit = 5s;

// The COM-port option's commands (a server answers each with its code plus 100) and their values.
namespace ComPort {
constexpr std::uint8_t SetBaudRate = 1;
constexpr std::uint8_t SetDataSize = 2;
constexpr std::uint8_t SetParity = 3;
constexpr std::uint8_t SetStopSize = 4;
constexpr std::uint8_t SetControl = 5;
constexpr std::uint8_t PurgeData = 12;
constexpr std::uint8_t ServerAnswer = 100;

constexpr std::uint8_t NoFlowControl = 1;
constexpr std::uint8_t DtrOn = 8;
constexpr std::uint8_t RtsOn = 11;
constexpr std::uint8_t PurgeReceived = 1;
constexpr std::uint8_t PurgeBoth = 3;
} // namespace ComPort

// The options each side may have on: binary data both ways, no go-aheads, and we send COM-port commands.
constexpr std::array OurOptions{Telnet::BinaryOption, Telnet::SuppressGoAheadOption, Telnet::ComPortOption};
constexpr std::array ServerOptions{Telnet::BinaryOption, Telnet::SuppressGoAheadOption};

bool Offers(std::span<const std::uint8_t> options, std::uint8_t option) {
    return std::ranges::find(options, option) != options.end();
}

std::uint8_t ParityValue(QSerialPort::Parity parity) {
    switch (parity) {
    case QSerialPort::OddParity:
        return 2;
    case QSerialPort::EvenParity:
        return 3;
    case QSerialPort::MarkParity:
        return 4;
    case QSerialPort::SpaceParity:
        return 5;
    default:
        return 1;
    }
}

std::uint8_t StopSizeValue(QSerialPort::StopBits stopBits) {
    switch (stopBits) {
    case QSerialPort::TwoStop:
        return 2;
    case QSerialPort::OneAndHalfStop:
        return 3;
    default:
        return 1;
    }
}

// What each line setting is sent as: the command, its name for the operator, and its value.
struct ComPortSetting {
    std::uint8_t command;
    const char *name;
    Telnet::Bytes value;
};

std::vector<ComPortSetting> ComPortSettings(const LineSettings &line) {
    const auto baud = static_cast<std::uint32_t>(line.baudRate);
    return {
        {ComPort::SetBaudRate,
         "speed",
         {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
          static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)}},
        {ComPort::SetDataSize, "data bits", {static_cast<std::uint8_t>(line.dataBits)}},
        {ComPort::SetParity, "parity", {ParityValue(line.parity)}},
        {ComPort::SetStopSize, "stop bits", {StopSizeValue(line.stopBits)}},
    };
}

QString ValueText(const Telnet::Bytes &value) {
    if (value.size() == 4)
        return QString::number((std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                               (std::uint32_t{value[2]} << 8) | value[3]);
    QStringList bytes;
    for (const std::uint8_t b : value)
        bytes << QString::number(b);
    return bytes.isEmpty() ? QStringLiteral("nothing") : bytes.join(u' ');
}

void LimitUnacknowledgedTime([[maybe_unused]] QTcpSocket &socket) {
#ifdef Q_OS_LINUX
    const unsigned int limitMs = static_cast<unsigned int>(UnacknowledgedLimit.count());
    ::setsockopt(static_cast<int>(socket.socketDescriptor()), IPPROTO_TCP, TCP_USER_TIMEOUT, &limitMs, sizeof limitMs);
#endif
}
// A server that holds back small segments until the last one is acknowledged (Nagle's rule; ser2net's default)
// would otherwise wait for our delayed acknowledgement, some 40 ms, before sending the rest of a reply or a reply
// that follows its answers to our Telnet commands. Linux falls back to delaying them, so this is asked after
// every read.
void AcknowledgeAtOnce([[maybe_unused]] QTcpSocket &socket) {
#ifdef Q_OS_LINUX
    const int on = 1;
    ::setsockopt(static_cast<int>(socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}
} // namespace

NetworkChannel::NetworkChannel(const QString &text, QObject *parent)
    : PortChannel(parent), address{.kind = PortAddress::KindOf(text), .text = text, .host = {}, .port = 0},
      socket(this) {
    connect(&socket, &QTcpSocket::readyRead, this, &NetworkChannel::TakeArrived);
    connect(&socket, &QTcpSocket::bytesWritten, this, &PortChannel::BytesWritten);
    connect(&socket, &QTcpSocket::disconnected, this,
            [this] { DropConnection(QStringLiteral("the server closed the connection")); });
    connect(&socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::SocketTimeoutError)
            DropConnection(socket.errorString());
    });
}

void NetworkChannel::Open(const LineSettings &line) {
    address = PortAddress::Parse(address.text);
    try {
        Connect();
        if (IsTelnet())
            SetUpComPort(line);
    } catch (...) {
        socket.abort();
        throw;
    }
    received.clear(); // bytes the board sent before we opened the port are not ours to read
    opened = true;
}

void NetworkChannel::Connect() {
    QElapsedTimer clock;
    clock.start();
    socket.connectToHost(address.host, address.port);
    const QDeadlineTimer deadline(AnswerLimit);
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState &&
           !deadline.hasExpired())
        WaitAStep(deadline);
    if (socket.state() != QAbstractSocket::ConnectedState) {
        const QString reason = socket.state() == QAbstractSocket::UnconnectedState
                                   ? socket.errorString()
                                   : QStringLiteral("no answer within %1 ms").arg(AnswerLimit.count());
        socket.abort();
        throw SerialError(QStringLiteral("Cannot connect to %1: %2").arg(address.text, reason));
    }
    roundTrip = std::chrono::milliseconds(clock.elapsed());
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1); // a request goes out whole, at once
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    LimitUnacknowledgedTime(socket);
}

void NetworkChannel::SetUpComPort(const LineSettings &line) {
    willAsked.set(Telnet::ComPortOption);
    Send(Telnet::Negotiate(Telnet::Will, Telnet::ComPortOption));
    for (const std::uint8_t option : {Telnet::BinaryOption, Telnet::SuppressGoAheadOption}) {
        willAsked.set(option);
        doAsked.set(option);
        Send(Telnet::Negotiate(Telnet::Will, option));
        Send(Telnet::Negotiate(Telnet::Do, option));
    }
    WaitFor([this] { return localOn[Telnet::ComPortOption] || comPortRefused; },
            QStringLiteral("the COM-port option (RFC 2217)"));
    if (comPortRefused)
        throw SerialError(QStringLiteral("Cannot use %1: the server refuses the COM-port option (RFC 2217). For a "
                                         "raw TCP port use socket://%2:%3")
                              .arg(address.text, address.host)
                              .arg(address.port));

    QElapsedTimer clock;
    clock.start();
    for (const ComPortSetting &setting : ComPortSettings(line))
        Send(Telnet::ComPortCommand(setting.command, setting.value));
    // Modem lines and flow control are asked for as a local port sets them, but not waited on: a server in
    // front of a pseudo-terminal refuses to change them, and the board needs none of them.
    for (const std::uint8_t control : {ComPort::NoFlowControl, ComPort::DtrOn, ComPort::RtsOn})
        Send(Telnet::ComPortCommand(ComPort::SetControl, std::array{control}));
    Send(Telnet::ComPortCommand(ComPort::PurgeData, std::array{ComPort::PurgeBoth}));
    WaitFor(
        [this, &line] {
            return std::ranges::all_of(ComPortSettings(line), [this](const ComPortSetting &setting) {
                return comPortAnswers.contains(ComPort::ServerAnswer + setting.command);
            });
        },
        QStringLiteral("the line settings"));
    roundTrip = std::max(roundTrip, std::chrono::milliseconds(clock.elapsed()));
    CheckComPortAnswers(line);
}

void NetworkChannel::CheckComPortAnswers(const LineSettings &line) {
    for (const ComPortSetting &setting : ComPortSettings(line)) {
        const Telnet::Bytes &answer = comPortAnswers.at(ComPort::ServerAnswer + setting.command);
        if (answer != setting.value)
            throw SerialError(
                QStringLiteral("Cannot use %1: the server set the %2 to %3 when asked for %4")
                    .arg(address.text, QString::fromLatin1(setting.name), ValueText(answer), ValueText(setting.value)));
    }
}

void NetworkChannel::WaitFor(const std::function<bool()> &done, const QString &what) {
    const QDeadlineTimer deadline(AnswerLimit);
    while (!done()) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            throw SerialError(QStringLiteral("Cannot use %1: the server closed the connection while setting up %2")
                                  .arg(address.text, what));
        if (deadline.hasExpired())
            throw SerialError(QStringLiteral("Cannot use %1: the server did not answer for %2 within %3 ms; is it "
                                             "a raw TCP port (socket://)?")
                                  .arg(address.text, what)
                                  .arg(AnswerLimit.count()));
        WaitAStep(deadline);
    }
}

void NetworkChannel::WaitAStep(const QDeadlineTimer &deadline) {
    CheckWhileWaiting();
    QEventLoop wait;
    connect(&socket, &QTcpSocket::connected, &wait, &QEventLoop::quit);
    connect(&socket, &QTcpSocket::readyRead, &wait, &QEventLoop::quit);
    connect(&socket, &QTcpSocket::disconnected, &wait, &QEventLoop::quit);
    connect(&socket, &QTcpSocket::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(std::min(deadline.remainingTime(), qint64{WaitCheckStep.count()}), &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void NetworkChannel::Close() {
    opened = false;
    socket.flush();
    socket.disconnectFromHost();
    socket.abort();
    decoder = {};
    received.clear();
    localOn.reset();
    remoteOn.reset();
    willAsked.reset();
    doAsked.reset();
    comPortRefused = false;
    comPortAnswers.clear();
}

void NetworkChannel::Send(const Telnet::Bytes &bytes) {
    // A server that refuses a client (ser2net, while another holds the line) closes at once: a write would only
    // meet a closed socket.
    if (socket.state() != QAbstractSocket::ConnectedState)
        throw SerialError(QStringLiteral("Cannot use %1: the server closed the connection").arg(address.text));
    const QByteArray data(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (socket.write(data) != data.size())
        throw SerialError(QStringLiteral("Writing to %1 failed: %2").arg(address.text, socket.errorString()));
    socket.flush();
}

void NetworkChannel::Write(const QByteArray &bytes) {
    const auto data =
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    Send(IsTelnet() ? Telnet::EscapeData(data) : Telnet::Bytes(data.begin(), data.end()));
}

void NetworkChannel::DiscardOutput() {
    // Bytes handed to the connection cannot be taken back: a request that must not reach the board later
    // ends the connection instead.
    DropConnection(QStringLiteral("a request could not be sent and was dropped with the connection"));
}

void NetworkChannel::DiscardInput(InputDiscard reach) {
    ReadArrived(); // the Telnet commands among the bytes still count
    received.clear();
    if (IsTelnet() && opened && reach == InputDiscard::WithServer)
        Send(Telnet::ComPortCommand(ComPort::PurgeData, std::array{ComPort::PurgeReceived}));
}

QByteArray NetworkChannel::ReadAll() {
    return std::exchange(received, {});
}

std::chrono::milliseconds NetworkChannel::Allowance() const {
    return std::max(NetworkAllowance::Floor, NetworkAllowance::RoundTrips * roundTrip);
}

void NetworkChannel::TakeArrived() {
    ReadArrived();
    if (opened && !received.isEmpty())
        emit ReadyRead();
}

void NetworkChannel::ReadArrived() {
    const QByteArray chunk = socket.readAll();
    AcknowledgeAtOnce(socket);
    if (chunk.isEmpty())
        return;
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t *>(chunk.constData()), static_cast<std::size_t>(chunk.size()));
    if (!IsTelnet()) {
        received.append(chunk);
    } else {
        const Telnet::Decoder::Result result = decoder.Feed(bytes);
        received.append(reinterpret_cast<const char *>(result.data.data()), static_cast<qsizetype>(result.data.size()));
        for (const Telnet::Negotiation &negotiation : result.negotiations)
            Answer(negotiation);
        for (const Telnet::Subnegotiation &sub : result.subnegotiations)
            if (sub.option == Telnet::ComPortOption && !sub.value.empty())
                comPortAnswers[sub.value.front()] = Telnet::Bytes(sub.value.begin() + 1, sub.value.end());
    }
}

// Answers as Telnet asks: a request to enable an option we do not offer is refused, one that would change
// nothing, or answers our own request, gets no answer, so that the two sides never loop.
void NetworkChannel::Answer(const Telnet::Negotiation &negotiation) {
    const std::uint8_t option = negotiation.option;
    const bool ours = negotiation.verb == Telnet::Do || negotiation.verb == Telnet::Dont;
    const bool enable = negotiation.verb == Telnet::Do || negotiation.verb == Telnet::Will;
    auto &on = ours ? localOn : remoteOn;
    auto &asked = ours ? willAsked : doAsked;
    const bool offered = Offers(ours ? std::span<const std::uint8_t>(OurOptions) : ServerOptions, option);
    const bool answersUs = asked[option];
    asked.reset(option);

    if (ours && option == Telnet::ComPortOption && !enable)
        comPortRefused = true;
    if (enable && !offered) {
        Send(Telnet::Negotiate(ours ? Telnet::Wont : Telnet::Dont, option));
        return;
    }
    if (enable == on[option] && !answersUs)
        return;
    on[option] = enable;
    if (!answersUs)
        Send(Telnet::Negotiate(ours ? (enable ? Telnet::Will : Telnet::Wont) : (enable ? Telnet::Do : Telnet::Dont),
                               option));
}

void NetworkChannel::DropConnection(const QString &reason) {
    if (!opened)
        return;
    opened = false;
    socket.abort();
    emit Lost(QStringLiteral("The connection to %1 was lost: %2").arg(address.text, reason));
}
