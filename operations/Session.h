#pragma once

#include "link/BoardLink.h"
#include "operations/ExitCodes.h"
#include "protocol/CommandSet.h"

#include <QEventLoop>
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

// What ended an exchange, as data beside the CLI's message.
struct ExchangeFailure {
    enum class Kind {
        PortLost,     // `message` is the port's
        SendFailed,   // the request could not be sent; `message` says why
        NoReply,      // within `ms`
        UnfitReply,   // only damaged or misfitting replies within `ms`
        KeptSending,  // the line kept sending for `ms` after a request went unanswered
        FailureStatus // the board answered `cmd` with `status`
    };
    Kind kind;
    QString device;
    std::uint8_t cmd = 0;
    std::uint8_t status = 0;
    int ms = 0;
    QString message;
};

class ExchangeError : public CliError {
public:
    ExchangeError(ExitCode code, const QString &message, ExchangeFailure failure)
        : CliError(code, message), failure(std::move(failure)) {}

    ExchangeFailure failure;
};

// Request and reply, paired: sends a request and waits, with the event loop running, for the reply with
// the same command code and, where the command set fixes it, the size the request asks for. The protocol
// numbers no request, so a reply that comes too late must not be taken for the answer to the next one:
// bytes nobody claimed are dropped before each request, and after a request went unanswered the next one
// waits until the line has been quiet for a while.
//
// Failures throw ExchangeError: no reply within the time-out (4), only damaged or misfitting replies (5), the
// port lost (3), and, for Require, a failure status (1), each with what happened as data for the window to word. A stop
// asked for by Ctrl+C (Interruption) is heard before a request is sent, and ends every wait at once: for the port to
// open, the request to go out, its reply, or a quiet line. A request whose reply was awaited then may have taken
// effect.
//
// The CLI talks to the board in one session a run, the window in one a connection.
class Session : public QObject {
    Q_OBJECT
public:
    // Over the network, both add the round trip the port allows for (SerialControl::ReplyAllowance).
    struct Timing {
        int replyMs; // how long to wait for a reply
        int quietMs; // how long the line must stay quiet before a request that follows an unanswered one
    };

    // `open` opens the port and greets the board. It runs before the first request, so that a command reads
    // and checks its files before it takes the port.
    Session(BoardLink &link, Timing timing, std::function<void()> open, QObject *parent = nullptr);

    // Operator input waits while a request waits for its reply or a quiet line: the window's controls do nothing
    // meanwhile.
    void HoldOperatorInput() { waitFlags = QEventLoop::ExcludeUserInputEvents; }

    // Opens the port and greets the board, unless done already.
    void Open();
    // Before the port is closed: waits for a reply that may still be on its way, so that it does not reach
    // the next program to open the port as the answer to its first request. After a stop it waits for nothing: the
    // board answers in order, so a late reply comes before the answer to the next program's greeting, which that wait
    // passes over, and what came unclaimed is dropped before its next request.
    void Finish();
    // The reply whatever its status.
    Reply Exchange(std::uint8_t cmd, std::span<const std::uint8_t> payload);
    // The reply of a request that must succeed.
    Reply Require(std::uint8_t cmd, std::span<const std::uint8_t> payload);
    // Throws ExchangeError (1) naming the command and the status, unless the reply is a success.
    void RequireSuccess(std::uint8_t cmd, const Reply &reply) const;

    // The most tag blocks one read asks for on this connection: as many as a reply frame holds, until the board
    // refuses a run as too long (TagAccess::ReadBlocks).
    std::size_t TagBlocksPerRead() const { return tagBlocksPerRead; }
    void SetTagBlocksPerRead(std::size_t blocks) { tagBlocksPerRead = blocks; }

private:
    // Waits for quiet on the line when a reply may still be on its way, and drops whatever nobody claimed.
    void Settle();
    // Returns once the line is quiet, the port lost or a stop asked for; throws ExchangeError (5) when the line keeps
    // sending, saying what was held back for it.
    void WaitForQuietLine(const QString &heldBack);
    void ThrowIfLost() const;
    int ReplyMs() const;
    int QuietMs() const;
    QString Device() const;

    BoardLink &link;
    Timing timing;
    std::function<void()> open;
    QEventLoop::ProcessEventsFlags waitFlags = QEventLoop::AllEvents;
    bool opened = false;
    bool replyMayBeLate = false;
    QString lostMessage;
    std::size_t tagBlocksPerRead = ReplyLayout::MaxBlocksPerRead;
};

// A command code or a status byte as the board's documents write it: 0x0A. A status's meaning is the board's own.
QString ByteText(std::uint8_t byte);
