/*
 * Sets up and carries a serial line over Telnet by passing bytes between the connection and the
 * protocol client, which does no input or output itself. SetUpLine first negotiates the COM-port
 * option, then sends the line settings and compares the answers. While it waits, the event loop
 * lets arriving chunks reach TakeArrived, which updates the client that the wait conditions look
 * at. Failures leave as SerialError.
 */
#include "link/Rfc2217Channel.h"

#include "link/SerialError.h"

#include <QElapsedTimer>

#include <span>

namespace {
// The line's format as the COM-port option codes it.
struct ParityCode {
    QSerialPort::Parity parity;
    Rfc2217::Parity code;
};
constexpr ParityCode ParityCodes[] = {
    {QSerialPort::NoParity, Rfc2217::Parity::None},     {QSerialPort::OddParity, Rfc2217::Parity::Odd},
    {QSerialPort::EvenParity, Rfc2217::Parity::Even},   {QSerialPort::MarkParity, Rfc2217::Parity::Mark},
    {QSerialPort::SpaceParity, Rfc2217::Parity::Space},
};

struct StopBitsCode {
    QSerialPort::StopBits stopBits;
    Rfc2217::StopBits code;
};
constexpr StopBitsCode StopBitsCodes[] = {
    {QSerialPort::OneStop, Rfc2217::StopBits::One},
    {QSerialPort::TwoStop, Rfc2217::StopBits::Two},
    {QSerialPort::OneAndHalfStop, Rfc2217::StopBits::OneAndHalf},
};

Rfc2217::Line LineOf(const LineSettings &line) {
    // A parity or stop-bits value found in neither table keeps the default of Rfc2217::Line, no
    // parity or one stop bit.
    Rfc2217::Line coded{.baudRate = static_cast<std::uint32_t>(line.baudRate),
                        .dataBits = static_cast<std::uint8_t>(line.dataBits)};
    for (const ParityCode &row : ParityCodes)
        if (row.parity == line.parity)
            coded.parity = row.code;
    for (const StopBitsCode &row : StopBitsCodes)
        if (row.stopBits == line.stopBits)
            coded.stopBits = row.code;
    return coded;
}

// This is a view, valid only while the byte array lives and stays unchanged; the overload below
// copies.
std::span<const std::uint8_t> Bytes(const QByteArray &bytes) {
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

QByteArray Bytes(const Telnet::Bytes &bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}
} // namespace

void Rfc2217Channel::SetUpLine(const LineSettings &line) {
    Send(client.Offer());
    WaitFor([this] { return client.ComPortAccepted() || client.ComPortRefused(); },
            QStringLiteral("the COM-port option (RFC 2217)"));
    if (client.ComPortRefused())
        throw SerialError(QStringLiteral("Cannot use %1: the server refuses the COM-port option (RFC 2217). For a "
                                         "raw TCP port use %2%3:%4")
                              .arg(address.text, NetworkChannel::Scheme, address.host)
                              .arg(address.port));
    // The clock starts only after the option is agreed, so the allowance reflects one exchange of
    // commands and answers, not the negotiation.
    QElapsedTimer clock;
    clock.start();
    Send(client.SetLine(LineOf(line)));
    WaitFor([this] { return client.LineAnswered(); }, QStringLiteral("the line settings"));
    MeasuredRoundTrip(std::chrono::milliseconds(clock.elapsed()));
    CheckLineAnswers();
}

void Rfc2217Channel::CheckLineAnswers() {
    // Asked for 115200 and answered with 9600, the message reads "set the speed to 9600 when asked
    // for 115200".
    if (const std::optional<Rfc2217::Mismatch> mismatch = client.LineMismatch())
        throw SerialError(QStringLiteral("Cannot use %1: the server set the %2 to %3 when asked for %4")
                              .arg(address.text, QString::fromStdString(mismatch->name),
                                   QString::fromStdString(mismatch->set), QString::fromStdString(mismatch->asked)));
}

void Rfc2217Channel::WaitFor(const std::function<bool()> &done, const QString &what) {
    // Each call has its own limit, so the two waits of SetUpLine may together take twice
    // AnswerLimit.
    const QDeadlineTimer deadline(AnswerLimit);
    // The condition is tested before the connection and the deadline, so an answer that came just
    // before a close or a time-out still counts.
    while (!done()) {
        if (!Connected())
            throw SerialError(QStringLiteral("Cannot use %1: the server closed the connection while setting up %2")
                                  .arg(address.text, what));
        if (deadline.hasExpired())
            throw SerialError(QStringLiteral("Cannot use %1: the server did not answer for %2 within %3 ms; is it "
                                             "a raw TCP port (%4)?")
                                  .arg(address.text, what)
                                  .arg(AnswerLimit.count())
                                  .arg(NetworkChannel::Scheme));
        WaitAStep(deadline);
    }
}

void Rfc2217Channel::Send(const Telnet::Bytes &bytes) {
    // The qualified name is needed, since this overload hides the base's. These bytes are already
    // Telnet commands and must not go through Wrapped, which would escape them as data.
    NetworkChannel::Send(Bytes(bytes));
}

QByteArray Rfc2217Channel::TakeArrived(const QByteArray &chunk) {
    const Rfc2217::Client::Taken taken = client.Take(Bytes(chunk));
    // Telnet requests are answered here, during setup and afterwards alike, and never show up in
    // the data returned.
    if (!taken.answer.empty())
        Send(taken.answer);
    return Bytes(taken.data);
}

QByteArray Rfc2217Channel::Wrapped(const QByteArray &data) {
    // A data byte 0xFF would otherwise be read by the server as the start of a Telnet command.
    return Bytes(Rfc2217::Client::Data(Bytes(data)));
}

void Rfc2217Channel::PurgeServerInput() {
    // Nothing here waits for the answer; it arrives later through TakeArrived, which keeps it out
    // of the data.
    Send(Rfc2217::Client::PurgeReceived());
}
