#include "board/VirtualBoard.h"

#include "board/BoardStatus.h"
#include "board/HexBytes.h"
#include "protocol/CommandCodes.h"
#include "protocol/ReplyEncoder.h"

#include "BuildSettings.h"

#include <algorithm>
#include <array>
#include <string>

namespace {
// Where the fields of the card requests stand in their payloads.
namespace CardRequest {
constexpr std::size_t Block = 0;
constexpr std::size_t KeyType = 1;
constexpr std::size_t Key = 2;
constexpr std::size_t Data = Key + SectorCard::KeySize;
constexpr std::size_t ReadSize = Data;
constexpr std::size_t WriteSize = Data + SectorCard::BlockSize;
} // namespace CardRequest

// Where the fields of the tag requests stand in their payloads; each starts with the identifier.
namespace TagRequest {
constexpr std::size_t Uid = 0;
constexpr std::size_t Block = VicinityTag::UidSize;
constexpr std::size_t Count = Block + 1;
constexpr std::size_t Data = Block + 1;
constexpr std::size_t ReadSize = Count + 1;
constexpr std::size_t WriteSize = Data + VicinityTag::BlockSize;
} // namespace TagRequest

constexpr std::size_t ConnectTagSize = sizeof(BuildSettings::ConnectTag) - 1;

// The response flags a tag sends before its data: no error.
constexpr std::uint8_t TagResponseFlags = 0x00;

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
        {Cmd::Connect, ConnectTagSize, &VirtualBoard::Connect},
        {Cmd::ReadSerial14443, 0, &VirtualBoard::ReadSerial14443},
        {Cmd::ReadBlock14443, CardRequest::ReadSize, &VirtualBoard::ReadBlock14443},
        {Cmd::WriteBlock14443, CardRequest::WriteSize, &VirtualBoard::WriteBlock14443},
        {Cmd::ReadSerial15693, 0, &VirtualBoard::ReadSerial15693},
        {Cmd::ReadBlocks15693, TagRequest::ReadSize, &VirtualBoard::ReadBlocks15693},
        {Cmd::WriteBlock15693, TagRequest::WriteSize, &VirtualBoard::WriteBlock15693},
        {Cmd::TagInfo15693, VicinityTag::UidSize, &VirtualBoard::TagInfo15693},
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

std::uint8_t VirtualBoard::CardAccessStatus(Payload payload) const {
    const std::size_t block = payload[CardRequest::Block];
    if (!SectorCard::BlockExists(block))
        return BoardStatus::NoSuchBlock;
    const Payload key = payload.subspan(CardRequest::Key, SectorCard::KeySize);
    return card.Authenticates(block, payload[CardRequest::KeyType], key) ? Status::Ok : BoardStatus::WrongKey;
}

BoardAnswer VirtualBoard::ReadBlock14443(Payload payload) {
    if (const std::uint8_t access = CardAccessStatus(payload); access != Status::Ok)
        return Failure(access);
    const SectorCard::Block content = card.ReadBlock(payload[CardRequest::Block]);
    return Success({content.begin(), content.end()});
}

BoardAnswer VirtualBoard::WriteBlock14443(Payload payload) {
    if (const std::uint8_t access = CardAccessStatus(payload); access != Status::Ok)
        return Failure(access);
    const std::size_t block = payload[CardRequest::Block];
    if (!SectorCard::IsWritable(block))
        return Failure(BoardStatus::ReadOnly);
    card.WriteBlock(block, payload.subspan<CardRequest::Data, SectorCard::BlockSize>());
    return Success();
}

BoardAnswer VirtualBoard::ReadSerial15693(Payload) {
    std::vector<std::uint8_t> reply{TagResponseFlags, VicinityTag::Dsfid};
    reply.insert(reply.end(), tag.uid().begin(), tag.uid().end());
    return Success(std::move(reply));
}

BoardAnswer VirtualBoard::ReadBlocks15693(Payload payload) {
    if (!tag.HasUid(payload.subspan(TagRequest::Uid, VicinityTag::UidSize)))
        return Failure(BoardStatus::WrongUid);
    const std::size_t first = payload[TagRequest::Block];
    const std::size_t count = payload[TagRequest::Count];
    if (!VicinityTag::BlocksExist(first, count))
        return Failure(BoardStatus::NoSuchBlock);
    if (1 + count * VicinityTag::BlockSize > MaxReplyPayload)
        return Failure(BoardStatus::ReplyTooLong);
    std::vector<std::uint8_t> reply{TagResponseFlags};
    const auto blocks = tag.Blocks(first, count);
    reply.insert(reply.end(), blocks.begin(), blocks.end());
    return Success(std::move(reply));
}

BoardAnswer VirtualBoard::WriteBlock15693(Payload payload) {
    if (!tag.HasUid(payload.subspan(TagRequest::Uid, VicinityTag::UidSize)))
        return Failure(BoardStatus::WrongUid);
    const std::size_t block = payload[TagRequest::Block];
    if (!VicinityTag::BlocksExist(block, 1))
        return Failure(BoardStatus::NoSuchBlock);
    tag.WriteBlock(block, payload.subspan<TagRequest::Data, VicinityTag::BlockSize>());
    return Success();
}

BoardAnswer VirtualBoard::TagInfo15693(Payload payload) {
    if (!tag.HasUid(payload))
        return Failure(BoardStatus::WrongUid);
    return Success(tag.SystemInformation());
}
