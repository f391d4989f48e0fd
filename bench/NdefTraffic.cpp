#include "NdefTraffic.h"

#include "board/VirtualBoard.h"
#include "ndef/CapabilityContainer.h"
#include "ndef/TlvArea.h"
#include "protocol/FrameEncoder.h"
#include "protocol/ReplyEncoder.h"

#include <algorithm>
#include <stdexcept>

namespace {
// What a blank memory holds once it took the message: the container for its size, the message's TLV and, where it
// fits, the terminator.
Bytes ProgrammedBytes(const Bytes &message, std::size_t memoryBytes) {
    Bytes bytes = CapabilityContainer::ForMemory(memoryBytes).bytes;
    const Bytes header = Tlv::Header(Tlv::NdefMessage, message.size());
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), message.begin(), message.end());
    if (bytes.size() < memoryBytes)
        bytes.push_back(Tlv::Terminator);
    if (bytes.size() > memoryBytes)
        throw std::runtime_error("The NDEF message does not fit the bench's tag");
    bytes.resize((bytes.size() + Tag15693::BlockSize - 1) / Tag15693::BlockSize * Tag15693::BlockSize);
    return bytes;
}

// One exchange with the board, its frames' bytes added to the traffic; throws unless the board answers Ok.
template <typename Request> void Exchange(VirtualBoard &board, const Request &request, Traffic &traffic) {
    const std::vector<std::uint8_t> payload = request.Payload();
    const BoardAnswer answer = board.Handle({.cmd = Request::Code, .payload = payload, .checksumOk = true});
    if (answer.status != Status::Ok)
        throw std::runtime_error("The virtual board refused a request of the least NDEF traffic");
    SendBuffer buffer;
    traffic.Add(Request::Code, BuildFrame(Request::Code, payload, buffer).size(),
                BuildReply(Request::Code, answer.status, answer.payload).size());
}

// Reads of the blocks 0 .. count - 1, in runs of as many as one reply holds.
void ReadInRuns(VirtualBoard &board, const Tag15693::Uid &uid, std::size_t count, Traffic &traffic) {
    for (std::size_t first = 0; first < count; first += ReplyLayout::MaxBlocksPerRead)
        Exchange(
            board,
            TagBlocksRead{.uid = uid,
                          .first = static_cast<std::uint8_t>(first),
                          .count = static_cast<std::uint8_t>(std::min(count - first, ReplyLayout::MaxBlocksPerRead))},
            traffic);
}
} // namespace

NdefTraffic LeastNdefTraffic(const QString &uidText, const Bytes &message, std::size_t memoryBytes) {
    const auto uidBytes = BytesFromHex(uidText.toStdString());
    const auto uid = uidBytes ? ExactBytes<Tag15693::UidSize>(*uidBytes) : std::nullopt;
    if (!uid)
        throw std::invalid_argument("Not a tag identifier: " + uidText.toStdString());
    VirtualBoard board;
    board.field().PutTag(VicinityTag(*uid, VicinityTag::NewDetails, Tag15693::BlockSize, Bytes(memoryBytes, 0)));

    const Bytes programmed = ProgrammedBytes(message, memoryBytes);
    NdefTraffic traffic{.messageBytes = message.size(), .blocks = programmed.size() / Tag15693::BlockSize};
    Exchange(board, TagSerialRead{}, traffic.least);
    Exchange(board, TagInfoRead{.uid = *uid}, traffic.least);
    ReadInRuns(board, *uid, traffic.blocks, traffic.readBefore);
    for (std::size_t block = 0; block < traffic.blocks; ++block) {
        TagBlockWrite write{.uid = *uid, .block = static_cast<std::uint8_t>(block)};
        std::copy_n(programmed.begin() + static_cast<std::ptrdiff_t>(block * Tag15693::BlockSize), Tag15693::BlockSize,
                    write.data.begin());
        Exchange(board, write, traffic.least);
    }
    ReadInRuns(board, *uid, traffic.blocks, traffic.least);
    return traffic;
}
