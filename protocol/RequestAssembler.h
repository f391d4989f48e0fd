#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One request frame as the board received it.
struct Request {
    std::uint8_t cmd = 0;
    std::vector<std::uint8_t> payload;
    bool checksumOk = false;

    bool operator==(const Request &) const = default;
};

// The board's side of the line: turns the bytes arriving from the host into request frames
// (STX LEN CMD payload CHK ETX, every field but STX, CMD and ETX stuffed with DLE).
//
// Every 0x02, 0x03 and 0x10 inside a frame is stuffed, so an unescaped STX always starts a new frame,
// wherever it stands: this is how the assembler finds its way back after garbage or a broken frame.
// Bytes outside a frame are dropped. A frame is dropped as well when its LEN is below 2 (no room for
// CMD and CHK) or when the byte after its CHK is not an unescaped ETX. A frame whose checksum fails is
// still handed out, marked, so that the board can answer it with a failure status.
class RequestAssembler {
public:
    // Processes one chunk of bytes in order and returns the requests it completed.
    std::vector<Request> Feed(std::span<const std::uint8_t> chunk);

private:
    enum class Stage { Hunting, WantLen, InBody, WantEtx };

    void TakeData(std::uint8_t b);
    void TakeEtx(std::vector<Request> &completed);
    Request Finished() const;

    Stage stage = Stage::Hunting;
    bool escaped = false;
    std::uint8_t len = 0;
    std::vector<std::uint8_t> body; // CMD, payload and CHK, unescaped
};
