#pragma once

#include "cli/Programmer.h"
#include "dumps/TagDump.h"

// The template is an ISO15693 tag dump, written to tags of the same memory; a serial number takes a whole block.
class TagProgrammer : public Programmer {
public:
    // The template's blocks must be of the size the board writes. Throws CliError (exit 2) naming the file.
    TagProgrammer(TagDump templateDump, const QString &path);

    FieldWatch::Kind Kind() const override { return FieldWatch::Kind::Tag; }
    std::size_t BlockCount() const override { return dump.blocks.size(); }

private:
    void WriteAll(Session &session, const FieldWatch::Identifier &identifier, const std::optional<SerialBlock> &serial,
                  std::vector<std::size_t> &verified) const override;

    TagDump dump;
};
