#include "board/BoardServer.h"

#include "board/ControlCommands.h"
#include "board/StopSignal.h"
#include "protocol/ReplyEncoder.h"
#include "protocol/WireTime.h"

#include <algorithm>
#include <array>
#include <poll.h>
#include <utility>

namespace {
constexpr std::size_t ReadSize = 256;
}

BoardServer::BoardServer(SerialLine &line, VirtualBoard &board, ReplyOptions options, RequestFaults &faults,
                         ControlInput *control, Journal *journal)
    : line(line), board(board), options(std::move(options)), faults(faults), control(control), journal(journal) {}

void BoardServer::Serve() {
    while (!StopSignal::Requested() && !hungUp) {
        std::array<pollfd, 2> waits{{{line.fd(), POLLIN, 0}, {-1, POLLIN, 0}}}; // ppoll skips a negative fd
        if (control != nullptr && control->open())
            waits[1].fd = control->fd();
        if (!StopSignal::WaitForAny(waits, std::nullopt))
            continue;
        if (waits[1].revents != 0)
            AnswerControl();
        if (waits[0].revents != 0)
            ReadRequests();
    }
}

void BoardServer::AnswerControl() {
    const Journal::Presence before = Journal::PresenceOf(board.field());
    control->ReadAndAnswer();
    if (journal != nullptr && Journal::PresenceOf(board.field()) != before)
        journal->FieldChanged(board.field());
}

void BoardServer::ReadRequests() {
    std::array<std::uint8_t, ReadSize> buffer{};
    const Clock::time_point readAt = Clock::now();
    const Bytes chunk = std::span(buffer).first(line.Read(buffer));
    options.paced ? TakePaced(chunk, readAt) : Take(chunk);
}

void BoardServer::Take(Bytes chunk) {
    for (const Request &request : assembler.Feed(chunk))
        if (!hungUp)
            Answer(request, Clock::duration::zero());
}

// The bytes of the chunk come in one byte time after another, starting when the first was read or when
// the bytes before them had come in, whichever is later; a request is answered once its last byte is in.
void BoardServer::TakePaced(Bytes chunk, Clock::time_point readAt) {
    const Clock::duration byteTime = WireTime::Of(1, line.Baud());
    Clock::time_point arrived = std::max(readAt, inboundEnd);
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        arrived += byteTime;
        for (const Request &request : assembler.Feed(chunk.subspan(i, 1))) {
            if (hungUp)
                return;
            StopSignal::PauseUntil(arrived);
            Answer(request, byteTime);
        }
    }
    inboundEnd = arrived;
}

void BoardServer::Answer(const Request &request, Clock::duration byteTime) {
    if (journal != nullptr)
        journal->LineSeen(line.Settings());
    const RequestFaults::Strike strike = faults.Next(request.cmd);
    const std::optional<BoardAnswer> answer = Handle(request, strike.fault);
    hungUp = strike.fault == Fault::Hangup;
    if (answer) {
        const ReplyChecksum checksum = strike.fault == Fault::Corrupt ? ReplyChecksum::Spoiled : ReplyChecksum::Correct;
        const std::vector<std::uint8_t> frame = BuildReply(request.cmd, answer->status, answer->payload, checksum);
        StopSignal::Pause(options.delay);
        Send(frame, byteTime);
    }
    RunActions(strike.actions);
}

std::optional<BoardAnswer> BoardServer::Handle(const Request &request, std::optional<Fault> fault) {
    if (fault == Fault::Silent) {
        if (journal != nullptr)
            journal->Replied(request, std::nullopt, Journal::Sent::Silent);
        return std::nullopt;
    }
    const BoardAnswer answer = fault == Fault::Fail   ? BoardAnswer{Faults::FailureStatus(request.cmd), {}}
                               : fault == Fault::Weak ? board.HandleWeakly(request)
                                                      : board.Handle(request);
    const bool lost = fault == Fault::Lose || fault == Fault::Hangup;
    const Journal::Sent sent = lost                      ? Journal::Sent::Lost
                               : fault == Fault::Corrupt ? Journal::Sent::Corrupt
                                                         : Journal::Sent::Whole;
    if (journal != nullptr)
        journal->Replied(request, answer.status, sent);
    return lost ? std::nullopt : std::optional(answer);
}

// Each action's change of the field is journaled, so that a tag that was in it only between two actions is known.
void BoardServer::RunActions(const std::vector<std::string> &actions) {
    for (const std::string &action : actions) {
        const Journal::Presence before = Journal::PresenceOf(board.field());
        ControlCommands::Run(action, board.field(), faults);
        if (journal != nullptr && Journal::PresenceOf(board.field()) != before)
            journal->FieldChanged(board.field());
    }
}

void BoardServer::Send(Bytes frame, Clock::duration byteTime) {
    const std::size_t chunkSize = options.chunkSize == 0 ? frame.size() : options.chunkSize;
    while (!frame.empty() && !StopSignal::Requested()) {
        const auto chunk = frame.first(std::min(chunkSize, frame.size()));
        byteTime == Clock::duration::zero() ? line.Write(chunk) : WritePaced(chunk, byteTime);
        frame = frame.subspan(chunk.size());
        if (!frame.empty())
            StopSignal::Pause(ChunkPause);
    }
}

// Each byte leaves once it would have gone out whole on the line: byte n (from 1) at n byte times.
void BoardServer::WritePaced(Bytes bytes, Clock::duration byteTime) {
    const Clock::time_point start = Clock::now();
    std::size_t sent = 0;
    while (sent < bytes.size() && !StopSignal::Requested()) {
        StopSignal::PauseUntil(start + byteTime * static_cast<long>(sent + 1));
        const auto due = static_cast<std::size_t>((Clock::now() - start) / byteTime);
        const std::size_t upTo = std::min(bytes.size(), due);
        line.Write(bytes.subspan(sent, upTo - sent));
        sent = upTo;
    }
}
