#include "ui/TagConversation.h"

#include "link/BoardLink.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandTable.h"
#include "protocol/WireTime.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <optional>
#include <stdexcept>
#include <utility>

namespace {
// A damaged reply cannot be trusted at all, and a successful one must have the size the request asks for.
bool Answers(const Reply &reply, std::span<const std::uint8_t> request, std::uint8_t cmd) {
    if (reply.status == Status::Damaged || reply.cmd != cmd)
        return false;
    const std::optional<std::size_t> size = CommandTable::SuccessSize(cmd, request);
    return reply.status != Status::Ok || !size || reply.payload.size() == *size;
}

// A byte as the board's documents write it: 0x0A.
QString ByteText(std::uint8_t byte) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

[[noreturn]] void Fail(const QString &message) {
    throw std::runtime_error(message.toStdString());
}

// Runs the loop until it quits, letting no operator input through.
void WaitWithoutInput(QEventLoop &wait) {
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

int TagConversation::ReplyTimeLimitMs() const {
    SerialControl &control = link.commBoard();
    return static_cast<int>((WireTime::ReplyTimeLimit(control.Line().baudRate) + control.ReplyAllowance()).count());
}

bool TagConversation::LetLateReplyPass() {
    if (!std::exchange(replyMayBeLate, false))
        return false;
    QEventLoop wait;
    QTimer::singleShot(ReplyTimeLimitMs(), &wait, &QEventLoop::quit);
    WaitWithoutInput(wait);
    return true;
}

std::vector<std::uint8_t> TagConversation::Require(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    const QString device = link.commBoard().DevicePath();
    busy = true;
    const auto notBusy = qScopeGuard([this] { busy = false; });
    link.DiscardReceived(LetLateReplyPass() ? InputDiscard::WithServer : InputDiscard::Local);

    QEventLoop wait;
    std::optional<Reply> answer;
    QString lost;
    QObject::connect(&link, &BoardLink::ReplyReceived, &wait, [&](const Reply &reply) {
        if (!answer && Answers(reply, payload, cmd)) {
            answer = reply;
            wait.quit();
        }
    });
    QObject::connect(&link.commBoard(), &SerialControl::PortLost, &wait, [&](const QString &message) {
        lost = message;
        wait.quit();
    });
    link.SendCmd(cmd, payload);
    // The reply may have come while the request was draining.
    if (!answer && lost.isEmpty()) {
        QTimer::singleShot(ReplyTimeLimitMs(), &wait, &QEventLoop::quit);
        WaitWithoutInput(wait);
    }

    if (!lost.isEmpty())
        Fail(tr("%1：%2").arg(device, lost));
    if (!answer) {
        replyMayBeLate = true;
        Fail(tr("%1：请求 %2 在 %3 毫秒内无应答").arg(device, ByteText(cmd)).arg(ReplyTimeLimitMs()));
    }
    if (answer->status != Status::Ok)
        Fail(tr("%1：请求 %2 失败，状态 %3").arg(device, ByteText(cmd), ByteText(answer->status)));
    return answer->payload;
}
