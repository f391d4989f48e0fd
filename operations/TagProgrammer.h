#pragma once

#include "dumps/TagDump.h"
#include "operations/Programmer.h"

// The template is an ISO15693 tag dump, written to tags of the same memory; a serial number takes a whole block.
// Each block is written, then the blocks are read back in runs of as many as one reply holds: the least traffic
// that writes every block and proves it. A board that refuses such runs has them read one block at a time.
class TagProgrammer : public Programmer {
public:
    // The template's blocks must be of the size the board writes. Throws CliError (exit 2) naming the file.
    TagProgrammer(TagDump templateDump, const QString &path);

    FieldWatch::Kind Kind() const override { return FieldWatch::Kind::Tag; }
    std::size_t BlockCount() const override { return dump.blocks.size(); }

    // Blocks first .. end - 1 of those `contents` gives every block, each written just before, read back in one run
    // and compared with what was written; each that reads back the same is verified.
    static void ReadBack(Session &session, const Tag15693::Uid &uid, const std::vector<Tag15693::Block> &contents,
                         std::size_t first, std::size_t end, Outcome &progress, const Progressed &progressed);

private:
    void WriteAll(Session &session, const FieldWatch::Identifier &identifier, const std::optional<Serial> &serial,
                  Outcome &progress, const Progressed &progressed) const override;

    // What each block of the tag is given: the template's, or the serial number.
    std::vector<Tag15693::Block> Contents(const std::optional<SerialBlock> &serial) const;

    TagDump dump;
};
