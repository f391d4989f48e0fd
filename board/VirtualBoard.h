#pragma once

#include "board/SectorCard.h"
#include "board/VicinityTag.h"
#include "protocol/CommandSet.h"
#include "protocol/RequestAssembler.h"

#include <cstdint>
#include <span>
#include <vector>

// What the board answers to one request: the status byte and the reply payload.
struct BoardAnswer {
    std::uint8_t status = 0;
    std::vector<std::uint8_t> payload;

    bool operator==(const BoardAnswer &) const = default;
};

// A reader board with one ISO15693 tag and one ISO14443 card in its field, answering the whole command
// set. It accepts the tool's connect tag, and the card's keys start as the tool's default key, both
// build settings. Memory lives as long as the object.
class VirtualBoard {
public:
    static constexpr VicinityTag::Uid DefaultUid{0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0};

    explicit VirtualBoard(const VicinityTag::Uid &uid = DefaultUid);

    BoardAnswer Handle(const Request &request);

private:
    using Payload = std::span<const std::uint8_t>;

    BoardAnswer Connect(Payload payload);
    BoardAnswer ReadSerial14443(Payload payload);
    BoardAnswer ReadBlock14443(Payload payload);
    BoardAnswer WriteBlock14443(Payload payload);
    BoardAnswer ReadSerial15693(Payload payload);
    BoardAnswer ReadBlocks15693(Payload payload);
    BoardAnswer WriteBlock15693(Payload payload);
    BoardAnswer TagInfo15693(Payload payload);
    // Ok when the block of a card request exists and the request's key opens its sector.
    std::uint8_t CardAccessStatus(const CardBlockRead &access) const;

    VicinityTag tag;
    SectorCard card;
};
