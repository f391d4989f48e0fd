#pragma once

#include "dumps/TagDump.h"
#include "ndef/MessagePlacement.h"
#include "ndef/MessageTemplate.h"
#include "operations/Programmer.h"

#include <optional>

// Writes each tag an NDEF message made for it from a template, its identifier and its serial number filling the
// fields. Alone, only the blocks the message takes are written: a blank tag is formatted on the way, a tag whose
// container grants writing keeps it, and a tag holding anything else fails unless `force`. With a template dump,
// every block of the dump is written, the message laid in its NDEF area.
//
// Whatever stops the writes, the tag holds what it held, no container, an empty message or the whole new message:
// the message goes behind no container or behind a length of 0, each stage read back before the one that makes it
// readable. The tag is programmed once its memory, read back, decodes to exactly its own message.
class NdefProgrammer : public Programmer {
public:
    // The template dump, and where it was read from.
    struct Dump {
        TagDump dump;
        QString path;
    };

    // Throws CliError (exit 2) for a message that fits no tag, and for a dump it does not fit or whose blocks are not
    // of the size the board writes.
    NdefProgrammer(MessageTemplate::Message message, std::optional<Dump> dump, bool force);

    FieldWatch::Kind Kind() const override { return FieldWatch::Kind::Tag; }
    std::size_t BlockCount() const override { return dump ? dump->dump.blocks.size() : 0; }
    bool MayHoldSerial(const Outcome &outcome, const Serial &serial) const override;

    // How many of the dump's first blocks the container and the longest message take.
    std::size_t MessageBlocks() const { return laidBlocks; }
    bool Uses(MessageTemplate::Field field) const { return message.Uses(field); }
    // The message one tag gets; throws CliError (exit 2) where its texts make no record.
    Bytes MessageFor(const QString &uid, const QString &serial) const;

private:
    class OneTag;

    void WriteAll(Session &session, const FieldWatch::Identifier &identifier, const std::optional<Serial> &serial,
                  Outcome &progress, const Progressed &progressed) const override;

    MessageTemplate::Message message;
    std::optional<Dump> dump;
    Bytes formatted; // the dump's memory, with a container
    std::size_t laidBlocks = 0;
    bool force;
};
