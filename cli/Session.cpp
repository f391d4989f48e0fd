#include "cli/Session.h"

#include "board/BoardStatus.h"
#include "cli/ExitCodes.h"
#include "link/FrameTrace.h"
#include "protocol/CommandCodes.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace {
QString CommandText(std::uint8_t cmd) {
    return QStringLiteral("%1 (%2)").arg(QString::number(cmd, 16).toUpper(), FrameTrace::CommandName(cmd));
}

QString StatusMeaning(std::uint8_t status) {
    switch (status) {
    case BoardStatus::BadChecksum:
        return QStringLiteral("the board found the request's checksum wrong");
    case BoardStatus::BadLength:
        return QStringLiteral("the request's length does not fit its command");
    case BoardStatus::UnknownCommand:
        return QStringLiteral("the board does not know the command");
    case BoardStatus::Refused:
        return QStringLiteral("the board refused the connect tag");
    case BoardStatus::WrongKey:
        return QStringLiteral("the key does not open the sector");
    case BoardStatus::NoSuchBlock:
        return QStringLiteral("no such block");
    case BoardStatus::WrongUid:
        return QStringLiteral("no tag with that identifier in the field");
    case BoardStatus::ReadOnly:
        return QStringLiteral("the block cannot be written");
    case BoardStatus::ReplyTooLong:
        return QStringLiteral("the blocks asked for do not fit in one reply");
    default:
        return {};
    }
}
} // namespace

QString StatusText(std::uint8_t status) {
    const QString hex = QStringLiteral("0x") + QStringLiteral("%1").arg(status, 2, 16, QLatin1Char('0')).toUpper();
    const QString meaning = StatusMeaning(status);
    return meaning.isEmpty() ? hex : QStringLiteral("%1 (%2)").arg(hex, meaning);
}

Session::Session(BoardLink &link, int timeoutMs, QObject *parent) : QObject(parent), link(link), timeoutMs(timeoutMs) {
    connect(&link.commBoard(), &SerialControl::PortLost, this,
            [this](const QString &message) { lostMessage = message; });
}

Reply Session::Exchange(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    if (!lostMessage.isEmpty())
        throw CliError(ExitCode::PortProblem, lostMessage);

    QEventLoop wait;
    QTimer deadline;
    deadline.setSingleShot(true);
    std::optional<Reply> answer;
    bool damaged = false;
    connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    connect(&link.commBoard(), &SerialControl::PortLost, &wait, &QEventLoop::quit);
    connect(&link, &BoardLink::ReplyReceived, &wait, [&](const Reply &reply) {
        if (reply.status == Status::Damaged) {
            damaged = true; // its command code cannot be trusted either
        } else if (reply.cmd == cmd) {
            answer = reply;
            wait.quit();
        }
    });

    try {
        link.SendCmd(cmd, payload);
    } catch (const std::exception &error) {
        throw CliError(ExitCode::PortProblem, QString::fromStdString(error.what()));
    }
    // The reply may already have come while the request was draining.
    if (!answer && lostMessage.isEmpty()) {
        deadline.start(timeoutMs);
        wait.exec();
    }

    if (answer)
        return *answer;
    if (!lostMessage.isEmpty())
        throw CliError(ExitCode::PortProblem, lostMessage);
    if (damaged)
        throw CliError(ExitCode::DamagedReply,
                       QStringLiteral("The reply to %1 arrived damaged (checksum or length) and no good one followed "
                                      "within %2 ms")
                           .arg(CommandText(cmd))
                           .arg(timeoutMs));
    throw CliError(ExitCode::NoReply,
                   QStringLiteral("No reply to %1 within %2 ms").arg(CommandText(cmd)).arg(timeoutMs));
}

Reply Session::Require(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    Reply reply = Exchange(cmd, payload);
    if (reply.status != Status::Ok)
        throw CliError(
            ExitCode::BoardFailure,
            QStringLiteral("The board answered %1 with status %2").arg(CommandText(cmd), StatusText(reply.status)));
    return reply;
}
