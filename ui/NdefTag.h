#pragma once

#include "ndef/RecordTypes.h"
#include "ndef/Type5Tag.h"
#include "protocol/CommandSet.h"

#include <QCoreApplication>
#include <QString>

#include <optional>
#include <vector>

class NdefError;
class TagConversation;

// The NDEF message of the ISO15693 tag in the field, for the window's NDEF page. Every request names the tag by
// its identifier, so no other tag answers for it. Failures throw std::runtime_error naming the tag and, for a write
// cut short, the blocks it verified.
class NdefTag {
    Q_DECLARE_TR_FUNCTIONS(NdefTag)
public:
    // Finds the tag in the field and the size of its memory.
    explicit NdefTag(TagConversation &conversation);

    QString Name() const;

    // What the tag holds: no container at all, or the records of its message (none for an empty one).
    struct Message {
        bool formatted = false;
        std::vector<RecordTypes::Decoded> records;
    };
    Message Read();
    // Each returns the blocks written and verified, in order; none where the tag held it already.
    std::vector<std::size_t> Write(const Bytes &message);
    // Refuses a tag whose block 0 is not blank, or whose information does not give its memory size.
    std::vector<std::size_t> Format();

private:
    [[noreturn]] void FailMalformed(const NdefError &error) const;
    std::size_t Size() const { return blockCount * Tag15693::BlockSize; }
    // Reads the blocks that hold the first `bytes` bytes, beyond those read already.
    void Need(std::size_t bytes);
    std::optional<Type5Tag::Contents> Contents();
    void WriteBlocks(const std::vector<Type5Tag::BlockWrite> &writes, const QString &what);
    void WriteAndVerify(const Type5Tag::BlockWrite &write);

    TagConversation &conversation;
    Tag15693::Uid uid{};
    std::size_t blockCount = 0;
    bool sizeGiven = false;
    Bytes known;
};
