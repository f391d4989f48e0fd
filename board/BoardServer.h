#pragma once

#include "board/SerialLine.h"
#include "board/VirtualBoard.h"
#include "protocol/RequestAssembler.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>

// How the board sends its replies. Everything but the defaults exists to try the tool against a board
// that misbehaves in a known way.
struct ReplyOptions {
    std::size_t chunkSize = 0;              // above 0: each reply goes out in chunks of this many bytes
    std::set<std::uint8_t> corruptCommands; // replies to these commands carry a wrong checksum
    std::set<std::uint8_t> silentCommands;  // these commands are never answered
    std::chrono::milliseconds delay{0};     // wait before each reply
};

// Reads requests from the serial line and writes the board's replies to it.
class BoardServer {
public:
    // The pause between two chunks of a reply sent in chunks.
    static constexpr std::chrono::milliseconds ChunkPause{20};

    BoardServer(SerialLine &line, VirtualBoard &board, ReplyOptions options);

    // Serves until SIGINT or SIGTERM (see StopSignal).
    void Serve();

private:
    void Answer(const Request &request);
    void Send(std::span<const std::uint8_t> frame);

    SerialLine &line;
    VirtualBoard &board;
    ReplyOptions options;
    RequestAssembler assembler;
};
