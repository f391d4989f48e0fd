#include "cli/TagProgrammer.h"

#include "cli/TagAccess.h"

TagProgrammer::TagProgrammer(TagDump templateDump, const QString &path) : dump(std::move(templateDump)) {
    TagAccess::RequireWritableBlocks(dump, path);
}

void TagProgrammer::WriteAll(Session &session, const FieldWatch::Identifier &identifier,
                             const std::optional<SerialBlock> &serial, std::vector<std::size_t> &verified) const {
    const Tag15693::Uid uid = *ExactBytes<Tag15693::UidSize>(identifier);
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
            serial && serial->block == block ? serial->bytes : *ExactBytes<Tag15693::BlockSize>(dump.blocks[block]);
        TagAccess::WriteBlock(session, uid, block, data, true);
        verified.push_back(block);
    }
}
