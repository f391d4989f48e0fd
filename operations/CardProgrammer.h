#pragma once

#include "dumps/CardDump.h"
#include "operations/Programmer.h"

// The template is a sector card dump, written with one key to every card: its data blocks only. Block 0 is the
// maker's, the sector trailers would change the keys, and blocks unknown in the dump have nothing to write, so
// these are left as they are. A serial number takes the last four bytes of its block, the rest coming from the
// template.
class CardProgrammer : public Programmer {
public:
    // Throws CliError (exit 2) when the dump has no data block to write.
    CardProgrammer(CardDump templateDump, CardBlockRead access, const QString &path);

    FieldWatch::Kind Kind() const override { return FieldWatch::Kind::Card; }
    std::size_t BlockCount() const override { return dump.blocks.size(); }
    // Whether the template writes the block, so that a serial number can go there.
    bool Writes(std::size_t block) const;

private:
    void WriteAll(Session &session, const FieldWatch::Identifier &identifier, const std::optional<Serial> &serial,
                  Outcome &progress, const Progressed &progressed) const override;
    Card14443::Block Content(std::size_t block, const std::optional<SerialBlock> &serial) const;

    CardDump dump;
    CardBlockRead access;
    std::vector<std::size_t> writes;
};
