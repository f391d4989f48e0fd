#include "ui/NdefTag.h"

#include "link/FrameTrace.h"
#include "ndef/NdefError.h"
#include "protocol/CommandCodes.h"
#include "protocol/SystemInformation.h"
#include "ui/HexText.h"
#include "ui/NdefProblemTexts.h"
#include "ui/TagConversation.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {
[[noreturn]] void Fail(const QString &message) {
    throw std::runtime_error(message.toStdString());
}

QString BlockList(const std::vector<std::size_t> &blocks) {
    QStringList numbers;
    for (const std::size_t block : blocks)
        numbers << QString::number(block);
    return numbers.isEmpty() ? QStringLiteral("-") : numbers.join(QStringLiteral(", "));
}

std::vector<std::size_t> BlocksOf(const std::vector<Type5Tag::BlockWrite> &writes, std::size_t from, std::size_t to) {
    std::vector<std::size_t> blocks;
    for (std::size_t i = from; i < to; ++i)
        blocks.push_back(writes[i].block);
    return blocks;
}
} // namespace

NdefTag::NdefTag(TagConversation &conversation) : conversation(conversation) {
    const auto serial = conversation.Require(Cmd::ReadSerial15693, {});
    const auto found = ExactBytes<Tag15693::UidSize>(ReplyLayout::TagSerial(serial));
    if (!found)
        Fail(tr("开发板的 %1 应答中没有 8 字节的标签ID").arg(FrameTrace::CommandCode(Cmd::ReadSerial15693)));
    uid = *found;
    const std::optional<SystemInformation> info =
        SystemInformation::Parse(conversation.Require(TagInfoRead::Code, TagInfoRead{uid}.Payload()));
    if (info && info->blockSize && *info->blockSize != Tag15693::BlockSize)
        Fail(tr("%1 的块为 %2 字节，开发板只读写 %3 字节的块")
                 .arg(Name())
                 .arg(*info->blockSize)
                 .arg(Tag15693::BlockSize));
    // A tag whose information does not give its memory's size is read as far as the board's own tag.
    sizeGiven = info && info->blockCount;
    blockCount = std::min(sizeGiven ? *info->blockCount : Tag15693::DefaultBlockCount, Tag15693::MaxBlocks);
}

void NdefTag::FailMalformed(const NdefError &error) const {
    Fail(tr("%1 的 NDEF 数据有误，偏移 %2：%3").arg(Name()).arg(error.offset).arg(NdefProblemShown(error)));
}

QString NdefTag::Name() const {
    return tr("标签 %1").arg(HexRender(uid));
}

void NdefTag::Need(std::size_t bytes) {
    const std::size_t first = known.size() / Tag15693::BlockSize;
    const std::size_t end = std::min(blockCount, (bytes + Tag15693::BlockSize - 1) / Tag15693::BlockSize);
    if (first >= end)
        return;
    const std::vector<std::uint8_t> blocks = conversation.ReadTagBlocks(uid, first, end - first);
    known.insert(known.end(), blocks.begin(), blocks.end());
}

std::optional<Type5Tag::Contents> NdefTag::Contents() {
    try {
        return Type5Tag::ReadAsNeeded(known, Size(), [this](std::size_t bytes) { Need(bytes); });
    } catch (const NdefError &error) {
        FailMalformed(error);
    }
}

NdefTag::Message NdefTag::Read() {
    const std::optional<Type5Tag::Contents> contents = Contents();
    if (!contents)
        return {};
    Message message{true, {}};
    const std::optional<Tlv::Block> &tlv = contents->walk.ndef;
    if (!tlv || tlv->length == 0)
        return message;
    try {
        message.records =
            RecordTypes::DecodeMessage(ByteView(known).subspan(tlv->valueOffset, tlv->length), tlv->valueOffset);
    } catch (const NdefError &error) {
        FailMalformed(error);
    }
    return message;
}

std::vector<std::size_t> NdefTag::Write(const Bytes &message) {
    const std::optional<Type5Tag::Contents> contents = Contents();
    if (!contents)
        Fail(tr("%1 的第0块没有 NDEF 能力容器（%2），请先格式化。未写入任何块")
                 .arg(Name(), HexRender(ByteView(known).first(Tag15693::BlockSize))));
    if (!contents->cc.WritingGranted())
        Fail(tr("%1 的能力容器禁止写入。未写入任何块").arg(Name()));
    const std::size_t offset = Type5Tag::MessageOffset(*contents);
    const std::size_t needed = Type5Tag::TlvBytes(message.size());
    if (offset + needed > contents->AreaEnd())
        Fail(tr("消息连同 TLV 头需要 %1 字节，%2 从偏移 %3 起只有 %4 字节。未写入任何块")
                 .arg(needed)
                 .arg(Name())
                 .arg(offset)
                 .arg(contents->AreaEnd() - offset));
    Need(Type5Tag::MessageExtent(*contents, message.size()));
    const auto writes = Type5Tag::PlanMessage(known, Tag15693::BlockSize, offset, contents->AreaEnd(), message);
    WriteBlocks(writes, tr("NDEF写入"));
    return BlocksOf(writes, 0, writes.size());
}

std::vector<std::size_t> NdefTag::Format() {
    if (!sizeGiven)
        Fail(tr("%1 的系统信息（%2）没有给出存储容量，无法写出能力容器。未写入任何块")
                 .arg(Name(), FrameTrace::CommandCode(Cmd::TagInfo15693)));
    if (Size() < Type5Tag::FormatExtent(Size()) + 1)
        Fail(tr("%1 只有 %2 字节，放不下能力容器和消息").arg(Name()).arg(Size()));
    Need(Type5Tag::FormatExtent(Size()));
    if (const std::optional<std::size_t> block = Type5Tag::FirstNotBlank(known, Tag15693::BlockSize, Size()))
        Fail(tr("%1 的第%2块不是空白的（%3），未格式化")
                 .arg(Name())
                 .arg(*block)
                 .arg(HexRender(ByteView(known).subspan(*block * Tag15693::BlockSize, Tag15693::BlockSize))));
    const auto writes = Type5Tag::PlanFormat(known, Tag15693::BlockSize, Size());
    WriteBlocks(writes, tr("格式化"));
    return BlocksOf(writes, 0, writes.size());
}

void NdefTag::WriteBlocks(const std::vector<Type5Tag::BlockWrite> &writes, const QString &what) {
    for (std::size_t i = 0; i < writes.size(); ++i) {
        try {
            WriteAndVerify(writes[i]);
        } catch (const std::runtime_error &error) {
            const Type5Tag::StoppedWrites stopped = Type5Tag::StoppedAt(writes, i);
            Fail(tr("%1：%2。%3在第%4块停止。已写入并校验的块：%5。未校验的块（第%4块可能已写入）：%6")
                     .arg(Name(), QString::fromStdString(error.what()), what)
                     .arg(writes[i].block)
                     .arg(BlockList(stopped.verified), BlockList(stopped.notVerified)));
        }
    }
}

void NdefTag::WriteAndVerify(const Type5Tag::BlockWrite &write) {
    const auto block = static_cast<std::uint8_t>(write.block);
    conversation.Require(TagBlockWrite::Code,
                         TagBlockWrite{uid, block, *ExactBytes<Tag15693::BlockSize>(write.data)}.Payload());
    const std::vector<std::uint8_t> readBack = conversation.ReadTagBlocks(uid, write.block, 1);
    if (!std::ranges::equal(readBack, write.data))
        Fail(tr("第%1块读回 %2，而非写入的 %3").arg(write.block).arg(HexRender(readBack), HexRender(write.data)));
}
