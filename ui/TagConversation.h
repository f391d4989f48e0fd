#pragma once

#include <QCoreApplication>

#include <cstdint>
#include <span>
#include <vector>

class BoardLink;

// The NDEF page's requests paired with their replies, which the window otherwise shows by command code alone: one
// request at a time, answered by the reply with its command code and, on success, the size the request asks for,
// within the time a board at the line's speed takes. Operator input waits meanwhile. Every failure throws
// std::runtime_error naming the device and the reason.
class TagConversation {
    Q_DECLARE_TR_FUNCTIONS(TagConversation)
public:
    explicit TagConversation(BoardLink &link) : link(link) {}

    // While a request waits for its answer, the replies that arrive are its own.
    bool Busy() const { return busy; }
    // The payload of the request's successful reply.
    std::vector<std::uint8_t> Require(std::uint8_t cmd, std::span<const std::uint8_t> payload);

private:
    int ReplyTimeLimitMs() const;
    // After a request went unanswered, its late reply must not answer the next one: waits for it to pass, and says
    // whether it waited.
    bool LetLateReplyPass();

    BoardLink &link;
    bool busy = false;
    bool replyMayBeLate = false;
};
