/*
 * Turns an NDEF error into a sentence in the window's language. The error's kind picks a source
 * text from a table, the translator looks that text up, and the error's details then fill its
 * numbered places. The table's texts are merely marked for translation, as it is a compile-time
 * constant and the language is known at run time. Kinds and rows are matched by the compiler, but
 * the number and order of the details are not.
 */
#include "ui/NdefProblemTexts.h"

#include "ndef/NdefError.h"

#include <QCoreApplication>

namespace {
// Each problem the NDEF layouts find, as the window says it; English from the translation, which is the
// layouts' own text.
constexpr NdefProblemText ShownTexts[] = {
    {NdefProblem::DirectoryCutShort, QT_TRANSLATE_NOOP("NdefProblem", "目录需要第0扇区的第1和第2块")},
    {NdefProblem::DirectoryCheckByte, QT_TRANSLATE_NOOP("NdefProblem", "目录的校验字节为 %1，按其内容应为 %2")},
    {NdefProblem::ContainerCutShort, QT_TRANSLATE_NOOP("NdefProblem", "能力容器不完整：需要 %1 字节，只有 %2 字节")},
    {NdefProblem::ContainerVersion, QT_TRANSLATE_NOOP("NdefProblem", "能力容器的版本为 %1.%2，只支持版本 1")},
    {NdefProblem::ContainerNoRoom, QT_TRANSLATE_NOOP("NdefProblem", "内存大小（%1 字节）没有留下数据空间")},
    {NdefProblem::ContainerPastMemory,
     QT_TRANSLATE_NOOP("NdefProblem", "能力容器给出的内存大小（%1 字节）大于实际内存（%2 字节）")},
    {NdefProblem::TlvCutShort, QT_TRANSLATE_NOOP("NdefProblem", "TLV %1 被偏移 %2 处的内存末尾截断")},
    {NdefProblem::TlvReservedLength, QT_TRANSLATE_NOOP("NdefProblem", "TLV %1 的长度为保留值 FFFF")},
    {NdefProblem::TlvPastMemory, QT_TRANSLATE_NOOP("NdefProblem", "TLV %1 的长度为 %2 字节，内存中只剩 %3 字节")},
    {NdefProblem::EndsBeforeHeader, QT_TRANSLATE_NOOP("NdefProblem", "消息在记录头之前结束")},
    {NdefProblem::EndsBeforeTypeLength, QT_TRANSLATE_NOOP("NdefProblem", "消息在记录的类型长度之前结束")},
    {NdefProblem::EndsBeforePayloadLength, QT_TRANSLATE_NOOP("NdefProblem", "消息在记录的内容长度之前结束")},
    {NdefProblem::EndsBeforeIdLength, QT_TRANSLATE_NOOP("NdefProblem", "消息在记录的标识符长度之前结束")},
    {NdefProblem::RecordPastMessage,
     QT_TRANSLATE_NOOP("NdefProblem", "记录的类型、标识符和内容共 %1 字节，消息中只剩 %2 字节")},
    {NdefProblem::EmptyRecordWithContent, QT_TRANSLATE_NOOP("NdefProblem", "空记录（TNF 0）带有类型、标识符或内容")},
    {NdefProblem::UnknownTypeWithType, QT_TRANSLATE_NOOP("NdefProblem", "未知类型的记录（TNF 5）带有类型")},
    {NdefProblem::UnchangedTypeAlone, QT_TRANSLATE_NOOP("NdefProblem", "类型不变的记录（TNF 6）没有接续任何分块记录")},
    {NdefProblem::ReservedTypeNameFormat, QT_TRANSLATE_NOOP("NdefProblem", "保留的类型名格式 7")},
    {NdefProblem::RecordWithoutType, QT_TRANSLATE_NOOP("NdefProblem", "TNF %1 的记录没有类型")},
    {NdefProblem::ChunkWithTypeOrId,
     QT_TRANSLATE_NOOP("NdefProblem", "接续分块记录的块必须为 TNF 6，且没有类型和标识符")},
    {NdefProblem::FirstRecordWithoutBegin, QT_TRANSLATE_NOOP("NdefProblem", "第一条记录缺少消息开始标志")},
    {NdefProblem::LaterRecordWithBegin, QT_TRANSLATE_NOOP("NdefProblem", "第一条之后的记录带有消息开始标志")},
    {NdefProblem::EndsInsideChunks, QT_TRANSLATE_NOOP("NdefProblem", "消息在分块记录中间结束")},
    {NdefProblem::GoesOnAfterEnd, QT_TRANSLATE_NOOP("NdefProblem", "带消息结束标志的记录之后还有数据")},
    {NdefProblem::NoRecord, QT_TRANSLATE_NOOP("NdefProblem", "消息中没有记录")},
    {NdefProblem::NoMessageEnd, QT_TRANSLATE_NOOP("NdefProblem", "消息结束时没有消息结束标志")},
    {NdefProblem::Utf16OddLength, QT_TRANSLATE_NOOP("NdefProblem", "UTF-16 文本的字节数为奇数（%1）")},
    {NdefProblem::Utf16LoneSurrogate, QT_TRANSLATE_NOOP("NdefProblem", "孤立的 UTF-16 代理项")},
    {NdefProblem::UriWithoutPrefix, QT_TRANSLATE_NOOP("NdefProblem", "URI 记录缺少前缀代码")},
    {NdefProblem::UriPrefixUndefined, QT_TRANSLATE_NOOP("NdefProblem", "URI 前缀代码 %1 未定义")},
    {NdefProblem::TextWithoutStatus, QT_TRANSLATE_NOOP("NdefProblem", "文本记录缺少状态字节")},
    {NdefProblem::TextLanguagePastPayload,
     QT_TRANSLATE_NOOP("NdefProblem", "文本记录的语言代码长 %1 字节，超出其 %2 字节的内容")},
    {NdefProblem::PosterWithoutUri, QT_TRANSLATE_NOOP("NdefProblem", "智能海报中没有 URI 记录")},
    {NdefProblem::PosterTooDeep, QT_TRANSLATE_NOOP("NdefProblem", "智能海报嵌套在另外 %1 个之中：最多只读 %2 层嵌套")},
};
// The lookup below uses the kind's number as the index and does not compare it with the kind in
// the row, so a missing or misplaced row would show another problem's text. A new problem needs
// its row at its own position.
static_assert(std::size(ShownTexts) == NdefProblemCount && InProblemOrder(ShownTexts),
              "the window says each NDEF problem, in the order of NdefProblemTexts");
} // namespace

QString NdefProblemShown(const NdefError &error) {
    // The context has to be the one in the QT_TRANSLATE_NOOP marks; under another the lookup finds
    // nothing and gives back the Chinese source text.
    QString shown = QCoreApplication::translate("NdefProblem", ShownTexts[static_cast<std::size_t>(error.kind)].text);
    // Each arg() fills the lowest-numbered place still left, so the details must come in the order
    // %1, %2, %3. For ContainerCutShort, "8" and then "3" say that 8 bytes are needed and 3 are
    // there. A translation may move the places around, since their numbers decide and not their
    // positions.
    for (const std::string &detail : error.details)
        shown = shown.arg(QString::fromStdString(detail));
    return shown;
}
