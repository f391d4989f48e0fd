#pragma once

#include "protocol/CommandSet.h"

#include <QCoreApplication>
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class BoardLink;
struct Reply;

// The NDEF page's requests paired with their replies, which the window otherwise shows by command code alone: one
// request at a time, answered by the reply with its command code and, on success, the size the request asks for,
// within the time a board at the line's speed takes. Operator input waits meanwhile. Every failure throws
// std::runtime_error naming the device and the reason.
class TagConversation {
    Q_DECLARE_TR_FUNCTIONS(TagConversation)
public:
    explicit TagConversation(BoardLink &link);

    // While a request waits for its answer, the replies that arrive are its own.
    bool Busy() const { return busy; }
    // The payload of the request's successful reply.
    std::vector<std::uint8_t> Require(std::uint8_t cmd, std::span<const std::uint8_t> payload);
    // The content of the tag's blocks first .. first + count - 1, in runs as long as the connection's board reads
    // at once. A run it refuses as too long is halved, and the shorter length kept until the board answers a
    // connect request again: a board that reads a full reply frame's blocks costs no request more.
    std::vector<std::uint8_t> ReadTagBlocks(const Tag15693::Uid &uid, std::size_t first, std::size_t count);

private:
    // The request's reply, whatever its status; no reply, or a lost port, throws.
    Reply Exchange(std::uint8_t cmd, std::span<const std::uint8_t> payload);
    void RequireSuccess(const Reply &reply) const;
    int ReplyTimeLimitMs() const;
    // After a request went unanswered, its late reply must not answer the next one: waits for it to pass, and says
    // whether it waited.
    bool LetLateReplyPass();

    BoardLink &link;
    bool busy = false;
    bool replyMayBeLate = false;
    std::size_t tagBlocksPerRead = ReplyLayout::MaxBlocksPerRead;
    // The receiver of the link's signals, so that they stop with the conversation.
    QObject receiver;
};
