/*
 * Answers one request at a time from the tag and card in the field. Handle checks the checksum,
 * the command and the payload's length, then calls the member that a table names for the command,
 * so each member gets a payload of the size the command set lays down. The members for blocks
 * first settle access through CardAccessStatus or TagAccessStatus, then check the block, and only
 * then touch memory. A write goes to the journal, if there is one, once it is done.
 */
#include "board/VirtualBoard.h"

#include "board/BoardStatus.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandSet.h"
#include "protocol/CommandTable.h"
#include "protocol/Frame.h"

#include "BuildSettings.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {
BoardAnswer Success(std::vector<std::uint8_t> payload = {}) {
    return {Status::Ok, std::move(payload)};
}
BoardAnswer Failure(std::uint8_t status) {
    return {status, {}};
}

Field DefaultField(const VicinityTag::Uid &uid) {
    Field field;
    field.PutTag(uid);
    field.PutCard(SectorCard::DefaultSerial);
    return field;
}

// A reply carries the flags byte and then the blocks.
bool FitsOneReply(std::size_t count, std::size_t blockSize) {
    return ReplyLayout::TagBlocksSkipped + count * blockSize <= MaxReplyPayload;
}
} // namespace

VirtualBoard::VirtualBoard(const VicinityTag::Uid &uid) : VirtualBoard(DefaultField(uid)) {}

VirtualBoard::VirtualBoard(Field field) : tagsAndCards(std::move(field)) {}

BoardAnswer VirtualBoard::Handle(const Request &request) {
    // The checksum comes first, because neither the command nor the length of a damaged request
    // can be relied on.
    if (!request.checksumOk)
        return Failure(BoardStatus::BadChecksum);
    const CommandTable::Entry *command = CommandTable::Find(request.cmd);
    if (command == nullptr)
        return Failure(BoardStatus::UnknownCommand);
    if (request.payload.size() != command->requestSize)
        return Failure(BoardStatus::BadLength);
    return (this->*AnswerFor(request.cmd))(request.payload);
}

BoardAnswer VirtualBoard::HandleWeakly(const Request &request) {
    // The members take only a payload, so the wish for a weak write reaches them through this
    // flag. It is cleared again before the answer goes back, so that the next request is handled
    // normally.
    weak = true;
    const BoardAnswer answer = Handle(request);
    weak = false;
    return answer;
}

VirtualBoard::Answer VirtualBoard::AnswerFor(std::uint8_t cmd) {
    struct Handler {
        std::uint8_t cmd;
        Answer answer;
    };
    static constexpr std::array Handlers{
        Handler{Cmd::Connect, &VirtualBoard::Connect},
        Handler{Cmd::ReadSerial14443, &VirtualBoard::ReadSerial14443},
        Handler{Cmd::ReadBlock14443, &VirtualBoard::ReadBlock14443},
        Handler{Cmd::WriteBlock14443, &VirtualBoard::WriteBlock14443},
        Handler{Cmd::ReadSerial15693, &VirtualBoard::ReadSerial15693},
        Handler{Cmd::ReadBlocks15693, &VirtualBoard::ReadBlocks15693},
        Handler{Cmd::WriteBlock15693, &VirtualBoard::WriteBlock15693},
        Handler{Cmd::TagInfo15693, &VirtualBoard::TagInfo15693},
    };
    // Because of this check the search below always finds a handler for a command of the set, and
    // its result is used without a test. Handle has looked the command up in the same table before
    // it calls here.
    static_assert(std::ranges::all_of(CommandTable::Entries,
                                      [](const CommandTable::Entry &command) {
                                          return std::ranges::count(Handlers, command.code, &Handler::cmd) == 1;
                                      }),
                  "every command of the set has one member to answer it");
    return std::ranges::find(Handlers, cmd, &Handler::cmd)->answer;
}

BoardAnswer VirtualBoard::Connect(Payload payload) {
    const std::string_view expected = BuildSettings::ConnectTag;
    // The comparison covers the length too, so a payload that only begins with the tag is refused.
    return std::ranges::equal(payload, expected) ? Success() : Failure(BoardStatus::Refused);
}

BoardAnswer VirtualBoard::ReadSerial14443(Payload) {
    const SectorCard *card = tagsAndCards.Card();
    if (card == nullptr)
        return Failure(BoardStatus::NoCard);
    const auto serial = card->Serial();
    return Success({serial.begin(), serial.end()});
}

std::uint8_t VirtualBoard::CardAccessStatus(const CardBlockRead &access) const {
    const SectorCard *card = tagsAndCards.Card();
    if (card == nullptr)
        return BoardStatus::NoCard;
    // Must come before Authenticates, which needs an existing block. A request for a missing block
    // is thus answered NoSuchBlock whatever its key.
    if (!SectorCard::BlockExists(access.block))
        return BoardStatus::NoSuchBlock;
    return card->Authenticates(access.block, access.keyType, access.key) ? Status::Ok : BoardStatus::WrongKey;
}

BoardAnswer VirtualBoard::ReadBlock14443(Payload payload) {
    const CardBlockRead request = CardBlockRead::From(payload);
    if (const std::uint8_t access = CardAccessStatus(request); access != Status::Ok)
        return Failure(access);
    // The card is there, as CardAccessStatus answers NoCard otherwise.
    const SectorCard::Block content = tagsAndCards.Card()->ReadBlock(request.block);
    return Success({content.begin(), content.end()});
}

BoardAnswer VirtualBoard::WriteBlock14443(Payload payload) {
    const CardBlockWrite request = CardBlockWrite::From(payload);
    if (const std::uint8_t access = CardAccessStatus(request.access); access != Status::Ok)
        return Failure(access);
    // Tested after the key: a write to block 0 answers WrongKey with a wrong key and ReadOnly with
    // the right one.
    if (!SectorCard::IsWritable(request.access.block))
        return Failure(BoardStatus::ReadOnly);
    SectorCard::Block data = request.data;
    // Puts the stored last byte into the copy before it is written, so the other 15 bytes change
    // and the reply is still a success.
    if (weak)
        data.back() = tagsAndCards.Card()->StoredBlock(request.access.block).back();
    tagsAndCards.Card()->WriteBlock(request.access.block, data);
    // Comes after the write, so that the journal is handed a card that already holds the new
    // content.
    if (journal != nullptr)
        journal->CardWritten(*tagsAndCards.Card(), request.access.block);
    return Success();
}

std::uint8_t VirtualBoard::TagAccessStatus(std::span<const std::uint8_t> uid) const {
    const VicinityTag *tag = tagsAndCards.Tag();
    if (tag == nullptr)
        return BoardStatus::NoTag;
    // An identifier of all zeros passes as well, since HasUid takes it for whichever tag is
    // present.
    return tag->HasUid(uid) ? Status::Ok : BoardStatus::WrongUid;
}

// A tag without a DSFID answers 0 in its place.
BoardAnswer VirtualBoard::ReadSerial15693(Payload) {
    const VicinityTag *tag = tagsAndCards.Tag();
    if (tag == nullptr)
        return Failure(BoardStatus::NoTag);
    return Success(ReplyLayout::TagSerialReply(tag->details().dsfid.value_or(0), tag->uid()));
}

BoardAnswer VirtualBoard::ReadBlocks15693(Payload payload) {
    const TagBlocksRead request = TagBlocksRead::From(payload);
    if (const std::uint8_t access = TagAccessStatus(request.uid); access != Status::Ok)
        return Failure(access);
    const VicinityTag &tag = *tagsAndCards.Tag();
    // Existence is checked before the length, so a range that runs past the end answers
    // NoSuchBlock even when it is also too long for a reply.
    if (!tag.BlocksExist(request.first, request.count))
        return Failure(BoardStatus::NoSuchBlock);
    // Two limits share one status: the room in a reply and the limit set by LimitBlocksPerRead.
    // With that limit at 1, a read of 2 existing blocks is refused even though they would fit.
    if (!FitsOneReply(request.count, tag.blockSize()) || request.count > mostBlocksPerRead)
        return Failure(BoardStatus::ReplyTooLong);
    return Success(ReplyLayout::TagBlocksReply(tag.Blocks(request.first, request.count)));
}

BoardAnswer VirtualBoard::WriteBlock15693(Payload payload) {
    const TagBlockWrite request = TagBlockWrite::From(payload);
    if (const std::uint8_t access = TagAccessStatus(request.uid); access != Status::Ok)
        return Failure(access);
    VicinityTag &tag = *tagsAndCards.Tag();
    if (!tag.BlocksExist(request.block, 1))
        return Failure(BoardStatus::NoSuchBlock);
    // The request carries a fixed number of bytes, and WriteBlock copies them all. In a tag with
    // smaller blocks they would run over into the next block.
    if (!tag.IsWritable())
        return Failure(BoardStatus::NotFourByteBlocks);
    std::array data = request.data;
    // Block 5 of a new tag holds 05 05 05 05; a weak write of 11 22 33 44 leaves 11 22 33 05.
    if (weak)
        data.back() = tag.Blocks(request.block, 1).back();
    tag.WriteBlock(request.block, data);
    if (journal != nullptr)
        journal->TagWritten(tag, request.block);
    return Success();
}

BoardAnswer VirtualBoard::TagInfo15693(Payload payload) {
    // The decoded request is a temporary that lives until the status has been worked out; only the
    // status is kept.
    if (const std::uint8_t access = TagAccessStatus(TagInfoRead::From(payload).uid); access != Status::Ok)
        return Failure(access);
    return Success(tagsAndCards.Tag()->SystemInformation());
}
