#include "cli/TagProgrammer.h"

#include "cli/TagAccess.h"

TagProgrammer::TagProgrammer(const TagDump &templateDump) : dump(templateDump) {}

TagProgrammer::Outcome TagProgrammer::Program(Session &session, const Tag15693::Uid &uid,
                                              const std::optional<SerialBlock> &serial) const {
    Outcome outcome;
    try {
        WriteAll(session, uid, serial, outcome);
    } catch (const CliError &error) {
        outcome.code = error.code;
        outcome.reason = error.message;
    }
    return outcome;
}

void TagProgrammer::WriteAll(Session &session, const Tag15693::Uid &uid, const std::optional<SerialBlock> &serial,
                             Outcome &outcome) const {
    const TagAccess::TagInfo info = TagAccess::ReadInfo(session, uid);
    if (info.BlockSize() != dump.blockSize || info.BlockCount() != dump.blocks.size())
        throw CliError(ExitCode::BoardFailure, QStringLiteral("The tag has %1 blocks of %2 bytes, the template %3 "
                                                              "blocks of %4 bytes; nothing was written")
                                                   .arg(info.BlockCount())
                                                   .arg(info.BlockSize())
                                                   .arg(dump.blocks.size())
                                                   .arg(dump.blockSize));
    for (std::size_t block = 0; block < dump.blocks.size(); ++block) {
        Interruption::StopIfRequested();
        const Interruption::Deferral writeAndVerify;
        const Tag15693::Block data =
            serial && serial->block == block ? serial->data : *ExactBytes<Tag15693::BlockSize>(dump.blocks[block]);
        TagAccess::WriteBlock(session, uid, block, data, true);
        outcome.verified.push_back(block);
    }
}
