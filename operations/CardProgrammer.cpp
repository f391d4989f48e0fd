#include "operations/CardProgrammer.h"

#include "operations/CardAccess.h"

#include <algorithm>

namespace {
constexpr std::size_t MakerBlock = 0;
}

CardProgrammer::CardProgrammer(CardDump templateDump, CardBlockRead access, const QString &path)
    : dump(std::move(templateDump)), access(access) {
    for (std::size_t block = MakerBlock + 1; block < dump.blocks.size(); ++block)
        if (dump.blocks[block] && !Card14443::IsTrailer(block))
            writes.push_back(block);
    if (writes.empty())
        BadInput(QStringLiteral("%1 holds no data block to write: block 0 and the sector trailers are never written, "
                                "and unknown blocks have nothing to write")
                     .arg(path));
}

bool CardProgrammer::Writes(std::size_t block) const {
    return std::ranges::find(writes, block) != writes.end();
}

// The poll that found the card read its serial number just before: no request came between.
void CardProgrammer::WriteAll(Session &session, const FieldWatch::Identifier &identifier,
                              const std::optional<Serial> &serial, Outcome &progress,
                              const Progressed &progressed) const {
    CardAccess::CardWriter(session, access, identifier, progress, [&] {
        progressed(progress);
    }).WriteAll(writes, [&](std::size_t block) { return Content(block, serial ? serial->block : std::nullopt); });
}

Card14443::Block CardProgrammer::Content(std::size_t block, const std::optional<SerialBlock> &serial) const {
    Card14443::Block content = *dump.blocks[block];
    if (serial && serial->block == block)
        std::ranges::copy(serial->bytes, content.end() - static_cast<std::ptrdiff_t>(serial->bytes.size()));
    return content;
}
