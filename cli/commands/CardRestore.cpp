#include "cli/commands/CardRestore.h"

#include "cli/commands/CardCommands.h"
#include "cli/commands/DumpFile.h"
#include "cli/parsing/CommandCall.h"
#include "cli/parsing/HexArgument.h"
#include "cli/parsing/OptionNames.h"
#include "dumps/BlockRanges.h"
#include "operations/CardAccess.h"
#include "operations/ExitCodes.h"
#include "operations/RestoreReport.h"
#include "operations/Session.h"

#include <algorithm>

namespace {
using namespace CardAccess;
constexpr std::size_t MakerBlock = 0;

// Which blocks of the dump are written, in order, and which are left as they are.
struct Plan {
    std::vector<std::size_t> writes;
    std::vector<std::size_t> unknown;
    std::vector<std::size_t> trailersKept;
};

Plan PlanOf(const CardDump &dump, bool trailers) {
    Plan plan;
    for (std::size_t block = MakerBlock + 1; block < dump.blocks.size(); ++block) {
        if (!dump.blocks[block])
            plan.unknown.push_back(block);
        else if (Card14443::IsTrailer(block) && !trailers)
            plan.trailersKept.push_back(block);
        else
            plan.writes.push_back(block);
    }
    return plan;
}

// A trailer written with a key A nobody knows would lock its sector to the key that should open it.
void RefuseUnknownKeysA(const QString &path, const CardDump &dump, const Plan &plan) {
    std::vector<std::size_t> sectors;
    for (const std::size_t sector : dump.SectorsWithKeyAUnknown())
        if (std::ranges::find(plan.writes, Card14443::AbsoluteBlock(sector, Card14443::TrailerInSector)) !=
            plan.writes.end())
            sectors.push_back(sector);
    if (!sectors.empty())
        BadInput(QStringLiteral("%1 does not know key A of sectors %2, so their trailers are not written, nor any "
                                "block: a card never gives key A out, a dump knows it only where it was read with "
                                "key A, and a key A of zeros counts as unknown unless %3 says it is meant")
                     .arg(path, BlockRanges(sectors), Opt::Dashed(Opt::ZeroKeyAIsReal)));
}

QString SkippedText(const Plan &plan) {
    QString text = QStringLiteral("; block 0 is the maker's and stays");
    if (!plan.unknown.empty())
        text += QStringLiteral("; unknown in the file, not written: %1").arg(BlockRanges(plan.unknown));
    if (!plan.trailersKept.empty())
        text += QStringLiteral("; sector trailers not written (give %1 to write them): %2")
                    .arg(Opt::Dashed(Opt::Trailers), BlockRanges(plan.trailersKept));
    return text;
}
} // namespace

CommandResult CardRestore(Session &session, const CommandCall &call) {
    const QString path = call.arguments[0];
    CardDump dump = LoadCardDump(path);
    JudgeZeroKeysA(call, dump);
    const CardBlockRead access = CardCommands::Access(call, MakerBlock);
    const Plan plan = PlanOf(dump, call.Has(Opt::Trailers));
    RefuseUnknownKeysA(path, dump, plan);

    // Everything is checked before the first block is written.
    const std::vector<std::uint8_t> serial = CardCommands::CardSerial(session);
    if (serial != dump.serial && !call.Has(Opt::Force))
        BadInput(QStringLiteral("%1 was taken from card %2, not from card %3; give %4 to write it anyway")
                     .arg(path, HexText(dump.serial), HexText(serial), Opt::Dashed(Opt::Force)));

    WriteProgress progress;
    const std::vector<std::size_t> &done = progress.verified;
    CardWriter writer(session, access, serial, progress);
    try {
        writer.WriteAll(plan.writes, [&](std::size_t block) { return *dump.blocks[block]; });
    } catch (CliError &error) {
        // The blocks are verified in the order they are written.
        const std::vector<std::size_t> notVerified(plan.writes.begin() + static_cast<std::ptrdiff_t>(done.size()),
                                                   plan.writes.end());
        const std::vector<std::size_t> &written = writer.Unconfirmed();
        AddRestoreReport(error, written.empty() ? std::vector{notVerified.front()} : written, done, notVerified);
        throw;
    }
    return {{{QStringLiteral("serial"), HexText(serial)},
             {QStringLiteral("file"), path},
             {QStringLiteral("verified"), NumberArray(done)},
             {QStringLiteral("unknown"), NumberArray(plan.unknown)},
             {QStringLiteral("trailersKept"), NumberArray(plan.trailersKept)}},
            {QStringLiteral("%1 blocks of %2 written to card %3 and verified%4")
                 .arg(done.size())
                 .arg(path, HexText(serial), SkippedText(plan))}};
}
