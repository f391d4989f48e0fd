#pragma once

#include "board/Field.h"
#include "board/Journal.h"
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

// A reader board answering the whole command set for the tag and card in its field. It accepts the tool's
// connect tag, a build setting. Memory lives as long as the object.
class VirtualBoard {
public:
    static constexpr VicinityTag::Uid DefaultUid{0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0};

    // A new tag with the identifier and a new card with the default serial number in the field.
    explicit VirtualBoard(const VicinityTag::Uid &uid = DefaultUid);
    explicit VirtualBoard(Field field);

    // What is in the field may change between requests.
    Field &field() { return tagsAndCards; }
    // Reads of more blocks than this are refused (status ReplyTooLong), as by a board that reads one at a time.
    void LimitBlocksPerRead(std::size_t most) { mostBlocksPerRead = most; }
    BoardAnswer Handle(const Request &request);
    // Handles the request as a weak tag or card would: a block write is acknowledged, but the block's last byte
    // keeps what it held.
    BoardAnswer HandleWeakly(const Request &request);
    // Every block written from now on is recorded there; null records nothing.
    void KeepJournal(Journal *writes) { journal = writes; }

private:
    using Payload = std::span<const std::uint8_t>;
    using Answer = BoardAnswer (VirtualBoard::*)(Payload);

    // The member that answers the command, one of the set.
    static Answer AnswerFor(std::uint8_t cmd);

    BoardAnswer Connect(Payload payload);
    BoardAnswer ReadSerial14443(Payload payload);
    BoardAnswer ReadBlock14443(Payload payload);
    BoardAnswer WriteBlock14443(Payload payload);
    BoardAnswer ReadSerial15693(Payload payload);
    BoardAnswer ReadBlocks15693(Payload payload);
    BoardAnswer WriteBlock15693(Payload payload);
    BoardAnswer TagInfo15693(Payload payload);
    // Ok when a card is in the field, the block of the request exists and the request's key opens its sector.
    std::uint8_t CardAccessStatus(const CardBlockRead &access) const;
    // Ok when a tag is in the field and the request names it.
    std::uint8_t TagAccessStatus(std::span<const std::uint8_t> uid) const;

    Field tagsAndCards;
    Journal *journal = nullptr;
    std::size_t mostBlocksPerRead = SIZE_MAX;
    bool weak = false; // while a request is handled weakly
};
