#include "operations/Session.h"

#include "link/FrameTrace.h"
#include "operations/ExitCodes.h"
#include "operations/Interruption.h"
#include "protocol/CommandTable.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>
#include <utility>

namespace {
// A line that keeps bringing bytes for this many quiet times is not waited on further.
constexpr int QuietTimesAtMost = 10;

QString CommandText(std::uint8_t cmd) {
    return QStringLiteral("%1 (%2)").arg(FrameTrace::CommandCode(cmd), FrameTrace::CommandName(cmd));
}

// Whether a reply with the request's command code can be its answer: a damaged one cannot be trusted at all,
// and a successful one must have the size the request asks for.
bool Answers(const Reply &reply, std::span<const std::uint8_t> request, std::uint8_t cmd) {
    if (reply.status == Status::Damaged || reply.cmd != cmd)
        return false;
    const std::optional<std::size_t> size = CommandTable::SuccessSize(cmd, request);
    return reply.status != Status::Ok || !size || reply.payload.size() == *size;
}

// Ends the wait, looking every step of `check`, once a stop is asked for.
void EndOnStop(QTimer &check, QEventLoop &wait) {
    QObject::connect(&check, &QTimer::timeout, &wait, [&wait] {
        if (Interruption::Requested())
            wait.quit();
    });
    check.start(PortChannel::WaitCheckStep);
}
} // namespace

QString ByteText(std::uint8_t byte) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

Session::Session(BoardLink &link, Timing timing, std::function<void()> open, QObject *parent)
    : QObject(parent), link(link), timing(timing), open(std::move(open)) {
    connect(&link.commBoard(), &SerialControl::PortLost, this,
            [this](const QString &message) { lostMessage = message; });
}

int Session::ReplyMs() const {
    return timing.replyMs + static_cast<int>(link.commBoard().ReplyAllowance().count());
}

int Session::QuietMs() const {
    return timing.quietMs + static_cast<int>(link.commBoard().ReplyAllowance().count());
}

QString Session::Device() const {
    return link.commBoard().DevicePath();
}

void Session::Open() {
    if (opened)
        return;
    opened = true; // the greeting is itself a request
    try {
        open();
    } catch (...) {
        opened = false;
        throw;
    }
}

void Session::Finish() {
    if (replyMayBeLate && lostMessage.isEmpty() && !Interruption::Requested())
        WaitForQuietLine(QStringLiteral("the port was closed while it still sent"));
}

void Session::ThrowIfLost() const {
    if (!lostMessage.isEmpty())
        throw ExchangeError(ExitCode::PortProblem, lostMessage,
                            {ExchangeFailure::Kind::PortLost, Device(), 0, 0, 0, lostMessage});
}

void Session::Settle() {
    if (replyMayBeLate) {
        WaitForQuietLine(QStringLiteral("the next request was not sent"));
        Interruption::EndWaitIfRequested();
    }
    link.DiscardReceived(std::exchange(replyMayBeLate, false) ? InputDiscard::WithServer : InputDiscard::Local);
}

void Session::WaitForQuietLine(const QString &heldBack) {
    QEventLoop wait;
    QTimer quiet;
    quiet.setSingleShot(true);
    connect(&quiet, &QTimer::timeout, &wait, &QEventLoop::quit);
    connect(&link.commBoard(), &SerialControl::PortLost, &wait, &QEventLoop::quit);
    connect(&link.commBoard(), &SerialControl::OnComm, &quiet, [&quiet, this] { quiet.start(QuietMs()); });
    QTimer::singleShot(QuietTimesAtMost * QuietMs(), &wait, &QEventLoop::quit);
    QTimer stopCheck;
    EndOnStop(stopCheck, wait);
    quiet.start(QuietMs());
    wait.exec(waitFlags);
    if (Interruption::Requested())
        return;
    ThrowIfLost();
    if (quiet.isActive())
        throw ExchangeError(ExitCode::DamagedReply,
                            QStringLiteral("%1 kept sending for %2 ms after a request went unanswered; %3")
                                .arg(Device())
                                .arg(QuietTimesAtMost * QuietMs())
                                .arg(heldBack),
                            {ExchangeFailure::Kind::KeptSending, Device(), 0, 0, QuietTimesAtMost * QuietMs(), {}});
}

Reply Session::Exchange(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    Interruption::StopIfRequested();
    Open();
    ThrowIfLost();
    Settle();

    QEventLoop wait;
    QTimer deadline;
    deadline.setSingleShot(true);
    std::optional<Reply> answer;
    bool unfit = false;
    connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    connect(&link.commBoard(), &SerialControl::PortLost, &wait, &QEventLoop::quit);
    connect(&link, &BoardLink::ReplyReceived, &wait, [&](const Reply &reply) {
        if (answer)
            return;
        if (Answers(reply, payload, cmd)) {
            answer = reply;
            wait.quit();
        } else {
            unfit = unfit || reply.status == Status::Damaged || reply.cmd == cmd;
        }
    });

    try {
        link.SendCmd(cmd, payload);
    } catch (const CliError &) {
        replyMayBeLate = true; // a stop ended the wait for the request to go out: some of it may be on its way
        throw;
    } catch (const std::exception &error) {
        // Dropping what arrived or sending may be what finds the device gone, and closes the port on the way: the
        // loss is the cause, not the closed port the send then met.
        ThrowIfLost();
        const QString message = QString::fromStdString(error.what());
        throw ExchangeError(ExitCode::PortProblem, message,
                            {ExchangeFailure::Kind::SendFailed, Device(), cmd, 0, 0, message});
    }
    // The reply may already have come while the request was draining.
    if (!answer && lostMessage.isEmpty()) {
        deadline.start(ReplyMs());
        QTimer stopCheck;
        EndOnStop(stopCheck, wait);
        wait.exec(waitFlags);
    }

    if (answer)
        return *answer;
    ThrowIfLost();
    replyMayBeLate = true;
    Interruption::EndWaitIfRequested();
    if (unfit)
        throw ExchangeError(ExitCode::DamagedReply,
                            QStringLiteral("The reply to %1 arrived damaged (checksum or length) or did not fit the "
                                           "request, and no good one followed within %2 ms")
                                .arg(CommandText(cmd))
                                .arg(ReplyMs()),
                            {ExchangeFailure::Kind::UnfitReply, Device(), cmd, 0, ReplyMs(), {}});
    throw ExchangeError(ExitCode::NoReply,
                        QStringLiteral("No reply to %1 within %2 ms").arg(CommandText(cmd)).arg(ReplyMs()),
                        {ExchangeFailure::Kind::NoReply, Device(), cmd, 0, ReplyMs(), {}});
}

Reply Session::Require(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    Reply reply = Exchange(cmd, payload);
    RequireSuccess(cmd, reply);
    return reply;
}

void Session::RequireSuccess(std::uint8_t cmd, const Reply &reply) const {
    if (reply.status != Status::Ok)
        throw ExchangeError(
            ExitCode::BoardFailure,
            QStringLiteral("The board answered %1 with status %2").arg(CommandText(cmd), ByteText(reply.status)),
            {ExchangeFailure::Kind::FailureStatus, Device(), cmd, reply.status, 0, {}});
}
