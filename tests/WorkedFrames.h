#pragma once

#include "protocol/CommandCodes.h"

#include <array>
#include <cstdint>

// The worked examples of the board frame protocol, bytes as hexadecimal text. The tests of both ends of
// the line, the host's and the board's, are driven from these.

// A request: its command and payload, and the frame that carries them.
struct WorkedRequest {
    const char *name;
    std::uint8_t cmd;
    const char *payload;
    const char *frame;
};

inline constexpr std::array WorkedRequests{
    WorkedRequest{"14443 serial number: LEN 02 stuffed", Cmd::ReadSerial14443, "", "02 10 02 A1 A3 03"},
    WorkedRequest{"15693 serial number", Cmd::ReadSerial15693, "", "02 10 02 A4 A6 03"},
    WorkedRequest{"tag information: nothing stuffed", Cmd::TagInfo15693, "78 56 34 12 00 01 04 E0",
                  "02 0A A7 78 56 34 12 00 01 04 E0 40 03"},
    WorkedRequest{"read blocks: first block 02 stuffed, counted once in LEN", Cmd::ReadBlocks15693,
                  "78 56 34 12 00 01 04 E0 02 01", "02 0C A5 78 56 34 12 00 01 04 E0 10 02 01 47 03"},
};

// A reply: its command, status and payload, and the frame that carries them.
struct WorkedReply {
    const char *name;
    std::uint8_t cmd;
    std::uint8_t status;
    const char *payload;
    const char *frame;
};

inline constexpr WorkedReply WorkedSerialReply{"15693 serial number, status 0", Cmd::ReadSerial15693, Status::Ok,
                                               "00 00 78 56 34 12 00 01 04 E0",
                                               "02 0D A4 00 00 00 78 56 34 12 00 01 04 E0 44 03"};
