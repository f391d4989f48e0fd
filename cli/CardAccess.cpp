#include "cli/CardAccess.h"

#include "cli/ExitCodes.h"
#include "cli/HexArgument.h"
#include "cli/Session.h"

#include <algorithm>

namespace CardAccess {
namespace {
using Card14443::IsTrailer;
constexpr std::size_t KeyBOffset = 10;

// A trailer just written opens its sector with the key it holds, not the one it replaced.
Card14443::Key KeyAfterWriting(const CardBlockRead &access, const Card14443::Block &data) {
    if (!IsTrailer(access.block))
        return access.key;
    const std::size_t offset = access.keyType == Card14443::KeyTypeA ? 0 : KeyBOffset;
    return *ExactBytes<Card14443::KeySize>(std::span(data).subspan(offset, Card14443::KeySize));
}

// No card gives key A out, so a trailer is compared without it.
bool ReadsBackAsWritten(std::size_t block, std::span<const std::uint8_t> readBack, const Card14443::Block &data) {
    const std::size_t skipped = IsTrailer(block) ? Card14443::KeySize : 0;
    return readBack.size() == data.size() &&
           std::ranges::equal(readBack.subspan(skipped), std::span(data).subspan(skipped));
}
} // namespace

void WriteAndVerify(Session &session, CardBlockRead access, std::size_t block, const Card14443::Block &data) {
    access.block = static_cast<std::uint8_t>(block);
    session.Require(CardBlockWrite::Code, CardBlockWrite{access, data}.Payload());
    access.key = KeyAfterWriting(access, data);
    const std::vector<std::uint8_t> readBack = session.Require(CardBlockRead::Code, access.Payload()).payload;
    if (!ReadsBackAsWritten(block, readBack, data))
        throw CliError(ExitCode::BoardFailure, QStringLiteral("Block %1 reads back %2, not the %3 written")
                                                   .arg(block)
                                                   .arg(HexText(readBack), HexText(data)));
}
} // namespace CardAccess
