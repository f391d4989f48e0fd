/*
 * Carries out the NDEF steps on one tag and turns what goes wrong into a sentence for the
 * operator. The constructor finds the tag; Read, Write and Format then pass their work on the same
 * TagNdef through Said, which catches the errors that leave it. Malformed data is told with its
 * offset, while refusals and failed exchanges get their text from FailureShown. If the procedure
 * has recorded where it stopped, Said adds the blocks concerned. The result is a
 * std::runtime_error in each of these cases.
 */
#include "ui/NdefTag.h"

#include "link/FrameTrace.h"
#include "ndef/NdefError.h"
#include "operations/Session.h"
#include "protocol/CommandCodes.h"
#include "ui/HexText.h"
#include "ui/NdefProblemTexts.h"

#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>

namespace {
[[noreturn]] void Fail(const QString &message) {
    throw std::runtime_error(message.toStdString());
}

QString TagName(const Tag15693::Uid &uid) {
    return NdefTag::tr("标签 %1").arg(HexRender(uid));
}

// An empty list gives "-", so that the sentence listing the blocks has no gap after its colon.
QString BlockList(const std::vector<std::size_t> &blocks) {
    QStringList numbers;
    for (const std::size_t block : blocks)
        numbers << QString::number(block);
    return numbers.isEmpty() ? QStringLiteral("-") : numbers.join(QStringLiteral(", "));
}

// The procedure's refusals as the window says them.
struct RefusalShown {
    QString tag;

    // std::visit picks the overload by the kind of refusal, so a new kind without one here does
    // not compile.
    QString operator()(const TagNdefRefusal::NoIdentifier &) const {
        return NdefTag::tr("开发板的 %1 应答中没有 8 字节的标签ID").arg(FrameTrace::CommandCode(Cmd::ReadSerial15693));
    }
    QString operator()(const TagNdefRefusal::BlockSize &refusal) const {
        return NdefTag::tr("%1 的块为 %2 字节，开发板只读写 %3 字节的块")
            .arg(tag)
            .arg(refusal.bytes)
            .arg(Tag15693::BlockSize);
    }
    QString operator()(const TagNdefRefusal::NoContainer &refusal) const {
        return NdefTag::tr("%1 的第0块没有 NDEF 能力容器（%2），请先格式化。未写入任何块")
            .arg(tag, HexRender(refusal.block0));
    }
    QString operator()(const TagNdefRefusal::WritingDenied &refusal) const {
        return NdefTag::tr("%1 的能力容器禁止写入（写入权限 %2）。未写入任何块").arg(tag).arg(refusal.cc.writeAccess);
    }
    QString operator()(const TagNdefRefusal::NoRoom &refusal) const {
        return NdefTag::tr("消息连同 TLV 头需要 %1 字节，%2 从偏移 %3 起只有 %4 字节。未写入任何块")
            .arg(refusal.needed)
            .arg(tag)
            .arg(refusal.offset)
            .arg(refusal.room);
    }
    QString operator()(const TagNdefRefusal::SizeNotGiven &) const {
        return NdefTag::tr("%1 的系统信息（%2）没有给出存储容量，无法写出能力容器。未写入任何块")
            .arg(tag, FrameTrace::CommandCode(Cmd::TagInfo15693));
    }
    QString operator()(const TagNdefRefusal::TooSmall &refusal) const {
        return NdefTag::tr("%1 只有 %2 字节，放不下能力容器和消息").arg(tag).arg(refusal.bytes);
    }
    QString operator()(const TagNdefRefusal::NotBlank &refusal) const {
        return NdefTag::tr("%1 的第%2块不是空白的（%3），未格式化")
            .arg(tag)
            .arg(refusal.block)
            .arg(HexRender(refusal.held));
    }
    QString operator()(const TagNdefRefusal::ReadBackDiffers &refusal) const {
        // The first arg() fills %1; the one with two texts then fills %2 and %3 together.
        return NdefTag::tr("第%1块读回 %2，而非写入的 %3")
            .arg(refusal.block)
            .arg(HexRender(refusal.readBack), HexRender(refusal.written));
    }
};

// What ended an exchange, as the window says it: a reply that only came damaged is, to the operator, no reply.
QString ExchangeShown(const ExchangeFailure &failure) {
    // Without a default, a compiler can warn about a kind that has no text here.
    switch (failure.kind) {
    case ExchangeFailure::Kind::PortLost:
        return NdefTag::tr("%1：%2").arg(failure.device, failure.message);
    case ExchangeFailure::Kind::SendFailed:
        return failure.message;
    case ExchangeFailure::Kind::NoReply:
    case ExchangeFailure::Kind::UnfitReply:
        return NdefTag::tr("%1：请求 %2 在 %3 毫秒内无应答").arg(failure.device, ByteText(failure.cmd)).arg(failure.ms);
    case ExchangeFailure::Kind::KeptSending:
        return NdefTag::tr("%1：请求无应答后，线路持续发送了 %2 毫秒，未发送下一个请求")
            .arg(failure.device)
            .arg(failure.ms);
    case ExchangeFailure::Kind::FailureStatus:
        return NdefTag::tr("%1：请求 %2 失败，状态 %3")
            .arg(failure.device, ByteText(failure.cmd), ByteText(failure.status));
    }
    return {};
}

// The failure being handled, as the window says it.
QString FailureShown() {
    // Rethrows the current exception to sort it by type, so this may be called only while one is
    // being handled; elsewhere the bare throw ends the program. The specific types stay ahead of
    // std::exception, which would otherwise catch those derived from it.
    try {
        throw;
    } catch (const TagNdefRefused &refused) {
        return std::visit(RefusalShown{TagName(refused.uid)}, refused.kind);
    } catch (const ExchangeError &error) {
        return ExchangeShown(error.failure);
    } catch (const std::exception &error) {
        return QString::fromStdString(error.what());
    }
}

// Makes the member itself, so it cannot go through Said, which reads that member for the tag's
// name and the stop. A failure here is therefore told without either.
TagNdef TagInField(Session &session) {
    try {
        return TagNdef(session, std::nullopt);
    } catch (const std::exception &) {
        Fail(FailureShown());
    }
}
} // namespace

NdefTag::NdefTag(Session &session) : tag(TagInField(session)) {}

QString NdefTag::Name() const {
    return TagName(tag.Uid());
}

// The return type is deduced from the step, so this definition has to stand before Read, Write and
// Format, which call it.
template <typename Step> auto NdefTag::Said(const QString &what, Step &&step) {
    try {
        return step();
    } catch (const NdefError &error) {
        // Caught ahead of std::exception, whose branch would lose the offset and the translated
        // problem.
        Fail(tr("%1 的 NDEF 数据有误，偏移 %2：%3").arg(Name()).arg(error.offset).arg(NdefProblemShown(error)));
    } catch (const std::exception &) {
        const QString shown = FailureShown();
        const std::optional<TagNdef::Stop> &stop = tag.Stopped();
        if (!stop)
            Fail(shown);
        // The calls fill %1 to %3, then %4, then %5 and %6; %4 stands in the text twice and one
        // arg() fills both. With blocks 4 and 5 verified and a stop at 6, the verified list reads
        // "4, 5".
        Fail(tr("%1：%2。%3在第%4块停止。已写入并校验的块：%5。未校验的块（第%4块可能已写入）：%6")
                 .arg(Name(), shown, what)
                 .arg(stop->block)
                 .arg(BlockList(stop->blocks.verified), BlockList(stop->blocks.notVerified)));
    }
}

NdefTag::Message NdefTag::Read() {
    // The name of the step is used just in the text about a stopped write, so a read leaves it
    // empty.
    return Said({}, [this] {
        TagNdef::Found found = tag.Read();
        return Message{found.cc.has_value(), std::move(found.records)};
    });
}

std::vector<std::size_t> NdefTag::Write(const Bytes &message) {
    return Said(tr("NDEF写入"), [this, &message] { return tag.Write(message).blocks; });
}

std::vector<std::size_t> NdefTag::Format() {
    return Said(tr("格式化"), [this] { return tag.Format(false); });
}
