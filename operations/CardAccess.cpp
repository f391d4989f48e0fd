#include "operations/CardAccess.h"

#include "dumps/BlockRanges.h"
#include "operations/ExitCodes.h"
#include "operations/HexText.h"
#include "operations/Interruption.h"
#include "operations/RestoreReport.h"
#include "operations/Session.h"

#include <QJsonObject>

#include <algorithm>

namespace CardAccess {
namespace {
using Card14443::IsTrailer;

// A trailer just written opens its sector with the key it holds, not the one it replaced.
Card14443::Key KeyAfterWriting(const CardBlockRead &access, const Card14443::Block &data) {
    if (!IsTrailer(access.block))
        return access.key;
    return *ExactBytes<Card14443::KeySize>(Card14443::KeyIn(data, access.keyType));
}

// No card gives key A out, so a trailer is compared without it.
bool ReadsBackAsWritten(std::size_t block, std::span<const std::uint8_t> readBack, const Card14443::Block &data) {
    auto seen = ExactBytes<Card14443::BlockSize>(readBack);
    if (!seen)
        return false;
    if (IsTrailer(block))
        std::ranges::copy(Card14443::KeyAIn(data), Card14443::KeyAIn(*seen).begin());
    return *seen == data;
}

// The serial number of the card in the field; nothing when no card answers.
std::optional<std::vector<std::uint8_t>> SerialInField(Session &session) {
    const Reply reply = session.Exchange(Cmd::ReadSerial14443, {});
    if (reply.status != Status::Ok)
        return std::nullopt;
    return reply.payload;
}

QJsonObject CardChange(const QString &was, const std::optional<std::vector<std::uint8_t>> &now,
                       const std::vector<std::size_t> &blocks) {
    return {{QStringLiteral("from"), was},
            {QStringLiteral("to"), now ? QJsonValue(HexText(*now)) : QJsonValue()},
            {QStringLiteral("blocks"), NumberArray(blocks)}};
}

// "blocks 4-7, written since card AAAAAAAA was last seen": `done` is what the command did to them.
QString BlocksSince(const std::vector<std::size_t> &blocks, const QString &done, const QString &card) {
    return QStringLiteral("%1 %2, %3 since card %4 was last seen")
        .arg(blocks.size() == 1 ? QStringLiteral("block") : QStringLiteral("blocks"), BlockRanges(blocks), done, card);
}

// The card `was` is no longer in the field: the blocks `done` since it was last seen ("read", "written") are then
// `fate`, which says where they went.
[[noreturn]] void ThrowCardChanged(const std::vector<std::uint8_t> &was,
                                   const std::optional<std::vector<std::uint8_t>> &now,
                                   const std::vector<std::size_t> &blocks, const QString &done, const QString &fate) {
    const QString wasText = HexText(was);
    QString message = QStringLiteral("Card %1 was taken away: %2")
                          .arg(wasText, now ? QStringLiteral("card %1 is in the field instead").arg(HexText(*now))
                                            : QStringLiteral("no card answers in the field"));
    if (!blocks.empty())
        message += QStringLiteral("; %1, %2").arg(BlocksSince(blocks, done, wasText), fate);
    throw CliError(ExitCode::BoardFailure, message,
                   {{QStringLiteral("cardChanged"), CardChange(wasText, now, blocks)}});
}

[[noreturn]] void ThrowWrittenElsewhere(const std::vector<std::uint8_t> &was,
                                        const std::optional<std::vector<std::uint8_t>> &now,
                                        const std::vector<std::size_t> &unconfirmed) {
    ThrowCardChanged(was, now, unconfirmed, QStringLiteral("written"),
                     QStringLiteral("went to it, to %1 or nowhere, and count as verified on none")
                         .arg(now ? QStringLiteral("card %1").arg(HexText(*now)) : QStringLiteral("another card")));
}

// Reads the block just written back (A2), with the key it opens with now; throws CliError (1) when it differs.
void ReadBack(Session &session, CardBlockRead access, const Card14443::Block &data) {
    access.key = KeyAfterWriting(access, data);
    const std::vector<std::uint8_t> readBack = session.Require(CardBlockRead::Code, access.Payload()).payload;
    if (!ReadsBackAsWritten(access.block, readBack, data))
        throw CliError(ExitCode::BoardFailure, QStringLiteral("Block %1 reads back %2, not the %3 written")
                                                   .arg(access.block)
                                                   .arg(HexText(readBack), HexText(data)));
}
} // namespace

CardReader::CardReader(Session &session, std::vector<std::uint8_t> serial)
    : session(session), serial(std::move(serial)) {}

std::optional<Card14443::Block> CardReader::Read(const CardBlockRead &request) {
    if (!sinceSeen.empty() && Card14443::SectorOf(sinceSeen.back()) != Card14443::SectorOf(request.block))
        Confirm();
    sinceSeen.push_back(request.block);
    const Reply reply = session.Exchange(CardBlockRead::Code, request.Payload());
    if (reply.status != Status::Ok)
        return std::nullopt;
    return ExactBytes<Card14443::BlockSize>(reply.payload);
}

void CardReader::Confirm() {
    if (const auto now = SerialInField(session); now != serial)
        ThrowCardChanged(serial, now, sinceSeen, QStringLiteral("read"), QStringLiteral("may be another card's"));
    sinceSeen.clear();
}

CardWriter::CardWriter(Session &session, CardBlockRead access, std::vector<std::uint8_t> serial,
                       WriteProgress &progress, std::function<void()> progressed)
    : session(session), access(access), serial(std::move(serial)), progress(progress),
      progressed(std::move(progressed)) {}

void CardWriter::WriteAll(const std::vector<std::size_t> &blocks,
                          const std::function<Card14443::Block(std::size_t)> &content) {
    try {
        for (const std::size_t block : blocks) {
            Interruption::StopIfRequested();
            const Interruption::Deferral writeAndVerify;
            Write(block, content(block));
        }
        Finish();
    } catch (CliError &error) {
        TellUnconfirmed(error);
        throw;
    }
}

void CardWriter::Write(std::size_t block, const Card14443::Block &data) {
    if (!unconfirmed.empty() && Card14443::SectorOf(unconfirmed.back()) != Card14443::SectorOf(block))
        ConfirmCard();
    unconfirmed.push_back(block);
    CardBlockRead request = access;
    request.block = static_cast<std::uint8_t>(block);
    try {
        SendWrite(progress, block, [&] {
            session.Require(CardBlockWrite::Code, CardBlockWrite{request, data}.Payload());
        });
        progressed();
        ReadBack(session, request, data);
    } catch (const CliError &error) {
        if (error.code != ExitCode::BoardFailure)
            throw;
        // A card swapped between the write and its read-back fails them as well: say which it was. Seen still in
        // the field, the card failed the block itself, and those before it count.
        if (const auto now = SerialInField(session); now != serial)
            ThrowWrittenElsewhere(serial, now, unconfirmed);
        unconfirmed.pop_back();
        CountVerified();
        throw;
    }
}

void CardWriter::Finish() {
    if (!unconfirmed.empty())
        ConfirmCard();
}

void CardWriter::ConfirmCard() {
    if (const auto now = SerialInField(session); now != serial)
        ThrowWrittenElsewhere(serial, now, unconfirmed);
    CountVerified();
}

// An error that ends the writes before the card was seen again leaves the blocks written since it was last seen
// on it, on another card or nowhere: no card in the field says which.
void CardWriter::TellUnconfirmed(CliError &error) const {
    if (unconfirmed.empty() || error.details.contains(QStringLiteral("cardChanged")))
        return;
    const QString card = HexText(serial);
    if (error.message.endsWith(u'.'))
        error.message.chop(1);
    error.message += QStringLiteral("; %1, may be on it, on another card or nowhere, and count as verified on none")
                         .arg(BlocksSince(unconfirmed, QStringLiteral("written"), card));
    error.details.insert(
        QStringLiteral("unconfirmed"),
        QJsonObject{{QStringLiteral("card"), card}, {QStringLiteral("blocks"), NumberArray(unconfirmed)}});
}

void CardWriter::CountVerified() {
    progress.verified.insert(progress.verified.end(), unconfirmed.begin(), unconfirmed.end());
    unconfirmed.clear();
    progressed();
}
} // namespace CardAccess
