#pragma once

#include "ndef/CapabilityContainer.h"
#include "ndef/RecordTypes.h"
#include "ndef/TlvArea.h"
#include "ndef/Type5Tag.h"
#include "protocol/CommandSet.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class Session;

// What the NDEF procedure on a tag refuses to do, a type a kind, with what the programs need to word it.
namespace TagNdefRefusal {
// The board's serial reply (A4) holds no identifier of a tag's size.
struct NoIdentifier {};
// The tag's blocks are not of the size the board reads and writes.
struct BlockSize {
    std::size_t bytes;
};
// Block 0 holds no capability container: there is nowhere to write a message.
struct NoContainer {
    Bytes block0;
};
// The capability container denies writing: its write access is not 0.
struct WritingDenied {
    CapabilityContainer cc;
};
// The message with its TLV header does not fit between where it goes and the end of the data area.
struct NoRoom {
    std::size_t needed;
    std::size_t offset;
    std::size_t room;
    std::size_t dataArea;
};
// The tag's information does not give its memory size, which the capability container must name.
struct SizeNotGiven {};
// The memory is too small for a capability container and a message.
struct TooSmall {
    std::size_t bytes;
};
// A block a format would write over is not blank.
struct NotBlank {
    std::size_t block;
    Bytes held;
    bool container; // block 0, holding a capability container: the tag is formatted already
};
// A block written reads back different.
struct ReadBackDiffers {
    std::size_t block;
    Bytes readBack;
    Bytes written;
};

using Kind = std::variant<NoIdentifier, BlockSize, NoContainer, WritingDenied, NoRoom, SizeNotGiven, TooSmall, NotBlank,
                          ReadBackDiffers>;
} // namespace TagNdefRefusal

// A step of the NDEF procedure refused on the tag named.
class TagNdefRefused : public std::exception {
public:
    TagNdefRefused(const Tag15693::Uid &uid, TagNdefRefusal::Kind kind) : uid(uid), kind(std::move(kind)) {}
    const char *what() const noexcept override { return "the tag refused the NDEF procedure's step"; }

    Tag15693::Uid uid;
    TagNdefRefusal::Kind kind;
};

// The NDEF message of an ISO15693 tag, read, written or formatted the same way for the CLI and the window: the
// tag's identifier, its information and block size first, then the blocks the walk through its TLV blocks needs, a
// refusal of what cannot be done, the plan of writes, each block written and read back, and the blocks done.
// Every request names the tag by its identifier, so no other tag answers for it.
//
// Refusals throw TagNdefRefused, malformed NDEF bytes NdefError, the session's failures as Session throws them.
class TagNdef {
public:
    // The tag `uid` names, or else the one in the field, with its memory's size.
    TagNdef(Session &session, const std::optional<Tag15693::Uid> &uid);

    const Tag15693::Uid &Uid() const { return uid; }
    std::size_t Size() const { return blockCount * Tag15693::BlockSize; }

    // What the tag holds: no container at all, or the container and the records of its message (none for an empty
    // one or none at all).
    struct Found {
        std::optional<CapabilityContainer> cc;
        std::optional<Tlv::Block> tlv;
        std::vector<RecordTypes::Decoded> records;
    };
    Found Read();

    // The blocks written and verified, in order; none where the tag held it already.
    struct Written {
        std::size_t tlvOffset;
        std::size_t messageOffset;
        std::vector<std::size_t> blocks;
    };
    Written Write(const Bytes &message);
    // Unless `overAnything`, refuses a tag where a block it would write is not blank. Returns the blocks written and
    // verified, in order.
    std::vector<std::size_t> Format(bool overAnything);

    // Where the writes stopped, once a write or its read-back failed: the block it stopped at, and which blocks were
    // verified and which not.
    struct Stop {
        std::size_t block;
        Type5Tag::StoppedWrites blocks;
    };
    const std::optional<Stop> &Stopped() const { return stopped; }

private:
    [[noreturn]] void Refuse(TagNdefRefusal::Kind kind) const;
    // Reads the blocks that hold the first `bytes` bytes, beyond those read already.
    void Need(std::size_t bytes);
    std::optional<Type5Tag::Contents> Contents();
    void WriteAndVerify(const std::vector<Type5Tag::BlockWrite> &writes);

    Session &session;
    Tag15693::Uid uid{};
    std::size_t blockCount = 0;
    bool sizeGiven = false; // a tag whose information gives no size is read as far as the board's own tag
    Bytes known;
    std::optional<Stop> stopped;
};
