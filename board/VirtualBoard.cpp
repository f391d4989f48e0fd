#include "board/VirtualBoard.h"

#include "board/BoardStatus.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandSet.h"
#include "protocol/HexBytes.h"
#include "protocol/ReplyEncoder.h"

#include "BuildSettings.h"

#include <algorithm>
#include <array>
#include <string>

namespace {
BoardAnswer Success(std::vector<std::uint8_t> payload = {}) {
    return {Status::Ok, std::move(payload)};
}
BoardAnswer Failure(std::uint8_t status) {
    return {status, {}};
}

// The tool pads a short key text with "0" on the right before turning it into bytes; so does the board.
SectorCard::Key ToolDefaultKey() {
    std::string text = BuildSettings::DefaultKey;
    text.resize(SectorCard::KeySize * 2, '0');
    SectorCard::Key key{};
    std::ranges::copy(*BytesFromHex(text), key.begin());
    return key;
}
} // namespace

VirtualBoard::VirtualBoard(const VicinityTag::Uid &uid) : tag(uid), card(ToolDefaultKey()) {}

BoardAnswer VirtualBoard::Handle(const Request &request) {
    struct Command {
        std::uint8_t cmd;
        std::size_t payloadSize;
        BoardAnswer (VirtualBoard::*answer)(Payload);
    };
    static constexpr std::array<Command, 8> Commands{{
        {ConnectRequest::Code, ConnectRequest::Size, &VirtualBoard::Connect},
        {Cmd::ReadSerial14443, SerialRequestSize, &VirtualBoard::ReadSerial14443},
        {CardBlockRead::Code, CardBlockRead::Size, &VirtualBoard::ReadBlock14443},
        {CardBlockWrite::Code, CardBlockWrite::Size, &VirtualBoard::WriteBlock14443},
        {Cmd::ReadSerial15693, SerialRequestSize, &VirtualBoard::ReadSerial15693},
        {TagBlocksRead::Code, TagBlocksRead::Size, &VirtualBoard::ReadBlocks15693},
        {TagBlockWrite::Code, TagBlockWrite::Size, &VirtualBoard::WriteBlock15693},
        {TagInfoRead::Code, TagInfoRead::Size, &VirtualBoard::TagInfo15693},
    }};

    if (!request.checksumOk)
        return Failure(BoardStatus::BadChecksum);
    const auto *command = std::ranges::find(Commands, request.cmd, &Command::cmd);
    if (command == Commands.end())
        return Failure(BoardStatus::UnknownCommand);
    if (request.payload.size() != command->payloadSize)
        return Failure(BoardStatus::BadLength);
    return (this->*command->answer)(request.payload);
}

BoardAnswer VirtualBoard::Connect(Payload payload) {
    const std::string_view expected = BuildSettings::ConnectTag;
    return std::ranges::equal(payload, expected) ? Success() : Failure(BoardStatus::Refused);
}

BoardAnswer VirtualBoard::ReadSerial14443(Payload) {
    const auto serial = card.Serial();
    return Success({serial.begin(), serial.end()});
}

std::uint8_t VirtualBoard::CardAccessStatus(const CardBlockRead &access) const {
    if (!SectorCard::BlockExists(access.block))
        return BoardStatus::NoSuchBlock;
    return card.Authenticates(access.block, access.keyType, access.key) ? Status::Ok : BoardStatus::WrongKey;
}

BoardAnswer VirtualBoard::ReadBlock14443(Payload payload) {
    const CardBlockRead request = CardBlockRead::From(payload);
    if (const std::uint8_t access = CardAccessStatus(request); access != Status::Ok)
        return Failure(access);
    const SectorCard::Block content = card.ReadBlock(request.block);
    return Success({content.begin(), content.end()});
}

BoardAnswer VirtualBoard::WriteBlock14443(Payload payload) {
    const CardBlockWrite request = CardBlockWrite::From(payload);
    if (const std::uint8_t access = CardAccessStatus(request.access); access != Status::Ok)
        return Failure(access);
    if (!SectorCard::IsWritable(request.access.block))
        return Failure(BoardStatus::ReadOnly);
    card.WriteBlock(request.access.block, request.data);
    return Success();
}

BoardAnswer VirtualBoard::ReadSerial15693(Payload) {
    return Success(ReplyLayout::TagSerialReply(VicinityTag::Dsfid, tag.uid()));
}

BoardAnswer VirtualBoard::ReadBlocks15693(Payload payload) {
    const TagBlocksRead request = TagBlocksRead::From(payload);
    if (!tag.HasUid(request.uid))
        return Failure(BoardStatus::WrongUid);
    if (!VicinityTag::BlocksExist(request.first, request.count))
        return Failure(BoardStatus::NoSuchBlock);
    if (request.count > ReplyLayout::MaxBlocksPerRead)
        return Failure(BoardStatus::ReplyTooLong);
    return Success(ReplyLayout::TagBlocksReply(tag.Blocks(request.first, request.count)));
}

BoardAnswer VirtualBoard::WriteBlock15693(Payload payload) {
    const TagBlockWrite request = TagBlockWrite::From(payload);
    if (!tag.HasUid(request.uid))
        return Failure(BoardStatus::WrongUid);
    if (!VicinityTag::BlocksExist(request.block, 1))
        return Failure(BoardStatus::NoSuchBlock);
    tag.WriteBlock(request.block, request.data);
    return Success();
}

BoardAnswer VirtualBoard::TagInfo15693(Payload payload) {
    if (!tag.HasUid(TagInfoRead::From(payload).uid))
        return Failure(BoardStatus::WrongUid);
    return Success(tag.SystemInformation());
}
