/*
 * Makes blocking calls out of the board link's signals. Exchange() clears old input, listens,
 * sends, and runs a local event loop until a fitting reply, a lost port or the time limit;
 * Require() also demands success, and ReadTagBlocks() builds a long read from several exchanges.
 * Two things are carried from call to call: whether a late reply may still be coming, and how many
 * blocks to ask for in one read.
 */
#include "ui/TagConversation.h"

#include "link/BoardLink.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandTable.h"
#include "protocol/WireTime.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {
// A damaged reply cannot be trusted at all, and a successful one must have the size the request asks for.
bool Answers(const Reply &reply, std::span<const std::uint8_t> request, std::uint8_t cmd) {
    if (reply.status == Status::Damaged || reply.cmd != cmd)
        return false;
    const std::optional<std::size_t> size = CommandTable::SuccessSize(cmd, request);
    // A failure status fits at any size, as does a success for which the table gives no size. A
    // success of the wrong size is passed over and the wait goes on.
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
    // The input is not dropped: Qt delivers it once a loop runs without this flag.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

TagConversation::TagConversation(BoardLink &link) : link(link) {
    // A connect reply starts a connection, perhaps to another board.
    QObject::connect(&link, &BoardLink::ReplyReceived, &receiver, [this](const Reply &reply) {
        if (reply.cmd == Cmd::Connect)
            tagBlocksPerRead = ReplyLayout::MaxBlocksPerRead;
    });
}

int TagConversation::ReplyTimeLimitMs() const {
    SerialControl &control = link.commBoard();
    return static_cast<int>((WireTime::ReplyTimeLimit(control.Line().baudRate) + control.ReplyAllowance()).count());
}

bool TagConversation::LetLateReplyPass() {
    // Clears the flag as it reads it, so one unanswered request costs one extra wait.
    if (!std::exchange(replyMayBeLate, false))
        return false;
    QEventLoop wait;
    QTimer::singleShot(ReplyTimeLimitMs(), &wait, &QEventLoop::quit);
    WaitWithoutInput(wait);
    return true;
}

Reply TagConversation::Exchange(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    const QString device = link.commBoard().DevicePath();
    busy = true;
    // Clears the flag on the throwing paths too.
    const auto notBusy = qScopeGuard([this] { busy = false; });
    // The argument is worked out first, so a late reply that arrives during that wait is discarded
    // with the rest.
    link.DiscardReceived(LetLateReplyPass() ? InputDiscard::WithServer : InputDiscard::Local);

    QEventLoop wait;
    std::optional<Reply> answer;
    QString lost;
    // Connected before sending, as the reply can come during SendCmd. With the loop as context,
    // the connection ends with this call and leaves no handler pointing at its locals.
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
        // A quit() before exec() has no effect, so entering the loop with the answer already there
        // would last the full time limit.
        QTimer::singleShot(ReplyTimeLimitMs(), &wait, &QEventLoop::quit);
        WaitWithoutInput(wait);
    }

    // A lost port counts even if an answer came as well.
    if (!lost.isEmpty())
        Fail(tr("%1：%2").arg(device, lost));
    if (!answer) {
        // Makes the next exchange wait first; otherwise this request's late reply could pass for
        // the answer to a repeat of it.
        replyMayBeLate = true;
        Fail(tr("%1：请求 %2 在 %3 毫秒内无应答").arg(device, ByteText(cmd)).arg(ReplyTimeLimitMs()));
    }
    return *answer;
}

std::vector<std::uint8_t> TagConversation::Require(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    Reply reply = Exchange(cmd, payload);
    RequireSuccess(reply);
    return std::move(reply.payload);
}

void TagConversation::RequireSuccess(const Reply &reply) const {
    if (reply.status != Status::Ok)
        Fail(tr("%1：请求 %2 失败，状态 %3")
                 .arg(link.commBoard().DevicePath(), ByteText(reply.cmd), ByteText(reply.status)));
}

std::vector<std::uint8_t> TagConversation::ReadTagBlocks(const Tag15693::Uid &uid, std::size_t first,
                                                         std::size_t count) {
    std::vector<std::uint8_t> blocks;
    while (count > 0) {
        const std::size_t run = std::min(count, tagBlocksPerRead);
        // Both numbers travel as single bytes, so the blocks asked for must lie within 0 to 255.
        const TagBlocksRead request{uid, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(run)};
        const Reply reply = Exchange(TagBlocksRead::Code, request.Payload());
        // Nothing has been counted off yet, so the same first block is asked for again in a
        // shorter run, and later reads keep that length. Ten blocks at 4 per read go as 4, 4 and
        // 2.
        if (const std::optional<std::size_t> shorter = TagBlocksRead::ShorterRun(reply.status, run)) {
            tagBlocksPerRead = *shorter;
            continue;
        }
        RequireSuccess(reply);
        const auto data = ReplyLayout::TagBlocks(reply.payload);
        blocks.insert(blocks.end(), data.begin(), data.end());
        first += run;
        count -= run;
    }
    return blocks;
}
