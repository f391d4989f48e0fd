#pragma once

#include "board/ControlInput.h"
#include "board/RequestFaults.h"
#include "board/SerialLine.h"
#include "board/VirtualBoard.h"
#include "protocol/RequestAssembler.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// How the board sends its replies. Everything but the defaults exists to try the tool against a board
// that misbehaves in a known way.
struct ReplyOptions {
    std::size_t chunkSize = 0;          // above 0: each reply goes out in chunks of this many bytes
    std::chrono::milliseconds delay{0}; // wait before each reply
    bool paced = false;                 // bytes take their wire time at the speed set on the line
};

// Reads requests from the serial line and writes the board's replies to it; between requests, answers the
// control commands that change the board's field, when there is a control input.
class BoardServer {
public:
    // The pause between two chunks of a reply sent in chunks.
    static constexpr std::chrono::milliseconds ChunkPause{20};

    // A null control: the field stays as it is. A null journal records nothing. The faults strike requests as
    // they come; the control input may arm more.
    BoardServer(SerialLine &line, VirtualBoard &board, ReplyOptions options, RequestFaults &faults,
                ControlInput *control, Journal *journal = nullptr);

    // Serves until SIGINT or SIGTERM (see StopSignal), or until a request meets the hangup fault.
    void Serve();

private:
    using Bytes = std::span<const std::uint8_t>;
    using Clock = std::chrono::steady_clock;

    void AnswerControl();
    void ReadRequests();
    void Take(Bytes chunk);
    void TakePaced(Bytes chunk, Clock::time_point readAt);
    // A byte time of zero sends the reply at once.
    void Answer(const Request &request, Clock::duration byteTime);
    // What the board answers to a request the fault strikes; nothing when no reply goes out.
    std::optional<BoardAnswer> Handle(const Request &request, std::optional<Fault> fault);
    // Runs the control commands a request set off, and records a change of the field.
    void RunActions(const std::vector<std::string> &actions);
    void Send(Bytes frame, Clock::duration byteTime);
    void WritePaced(Bytes bytes, Clock::duration byteTime);

    SerialLine &line;
    VirtualBoard &board;
    ReplyOptions options;
    RequestFaults &faults;
    ControlInput *control;
    Journal *journal;
    RequestAssembler assembler;
    // When paced: the moment the last byte read so far has come in whole, at the line's speed.
    Clock::time_point inboundEnd;
    bool hungUp = false;
};
