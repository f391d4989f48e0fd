// The NDEF page: the message of the tag in the field, read and shown as records, and a URL or a text written to
// it, or a blank tag formatted.
#include "ui/untFrmMain.h"

#include "ndef/EscapedText.h"
#include "protocol/WireTime.h"
#include "ui/HexText.h"
#include "ui/MessageBoxes.h"
#include "ui/NdefTag.h"
#include "ui/StatusTexts.h"

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <string_view>

namespace {
// How the page names each kind of record RecordTypes tells apart, and whether the kind's fields say all there is;
// the others show their record's TNF, type and payload too.
struct KindShown {
    RecordTypes::Kind kind;
    const char *shown;
    bool fieldsSayAll;
};

constexpr KindShown KindsShown[] = {
    {RecordTypes::Kind::Uri, QT_TRANSLATE_NOOP("NdefPage", "网址"), true},
    {RecordTypes::Kind::Text, QT_TRANSLATE_NOOP("NdefPage", "文本"), true},
    {RecordTypes::Kind::SmartPoster, QT_TRANSLATE_NOOP("NdefPage", "智能海报"), true},
    {RecordTypes::Kind::Mime, QT_TRANSLATE_NOOP("NdefPage", "MIME 数据"), false},
    {RecordTypes::Kind::AbsoluteUri, QT_TRANSLATE_NOOP("NdefPage", "绝对 URI"), false},
    {RecordTypes::Kind::External, QT_TRANSLATE_NOOP("NdefPage", "外部类型"), false},
    {RecordTypes::Kind::Empty, QT_TRANSLATE_NOOP("NdefPage", "空记录"), true},
    {RecordTypes::Kind::Other, QT_TRANSLATE_NOOP("NdefPage", "其他记录"), false},
};
static_assert(std::size(KindsShown) == RecordTypes::KindCount && RecordTypes::InKindOrder(KindsShown),
              "the NDEF page names each kind of record, in the order of RecordTypes::KindNames");

// How the page names the fields that follow a record's first: a Text record's language and encoding, a smart
// poster's title.
struct FieldName {
    const char *name;
    const char *shown;
};

constexpr FieldName FieldNames[] = {
    {"language", QT_TRANSLATE_NOOP("NdefPage", "语言")},
    {"encoding", QT_TRANSLATE_NOOP("NdefPage", "编码")},
    {"title", QT_TRANSLATE_NOOP("NdefPage", "标题")},
};

QString FieldNameShown(const std::string &name) {
    const auto *known = std::ranges::find(FieldNames, std::string_view(name), &FieldName::name);
    return known == std::end(FieldNames) ? QString::fromStdString(name)
                                         : QCoreApplication::translate("NdefPage", known->shown);
}

const KindShown &ShownOf(RecordTypes::Kind kind) {
    return KindsShown[static_cast<std::size_t>(kind)];
}

// A field's value from the tag, escaped.
QString ValueShown(const RecordTypes::Field &field) {
    return QString::fromStdString(EscapedText(field.value));
}

// A record's fields: the first by its value alone, the others by name after it.
QString FieldsText(const std::vector<RecordTypes::Field> &fields) {
    if (fields.empty())
        return {};
    QStringList others;
    for (auto field = fields.begin() + 1; field != fields.end(); ++field)
        others
            << QCoreApplication::translate("NdefPage", "%1：%2").arg(FieldNameShown(field->name), ValueShown(*field));
    const QString first = ValueShown(fields.front());
    return others.isEmpty() ? first
                            : first + QCoreApplication::translate("NdefPage", "（%1）")
                                          .arg(others.join(QCoreApplication::translate("NdefPage", "，")));
}

// One line a record: its kind and its fields, then a smart poster's records below it, indented.
void AddRecordLines(QStringList &lines, const RecordTypes::Decoded &decoded, const QString &indent) {
    const KindShown &kind = ShownOf(decoded.kind);
    QString line = indent + QCoreApplication::translate("NdefPage", kind.shown) +
                   QCoreApplication::translate("NdefPage", "：") + FieldsText(decoded.fields);
    if (!kind.fieldsSayAll)
        line += QCoreApplication::translate("NdefPage", " [TNF %1，类型 %2，内容 %3]")
                    .arg(decoded.record.tnf)
                    .arg(HexRender(decoded.record.type), HexRender(decoded.record.payload));
    lines << line;
    for (const RecordTypes::Decoded &nested : decoded.nested)
        AddRecordLines(lines, nested, indent + QStringLiteral("    "));
}

QString MessageText(const NdefTag &tag, const NdefTag::Message &message) {
    if (!message.formatted)
        return QCoreApplication::translate("NdefPage", "%1 没有 NDEF 能力容器：未格式化").arg(tag.Name());
    if (message.records.empty())
        return QCoreApplication::translate("NdefPage", "%1 的 NDEF 消息为空").arg(tag.Name());
    QStringList lines{QCoreApplication::translate("NdefPage", "%1 的 NDEF 消息：").arg(tag.Name())};
    for (const RecordTypes::Decoded &record : message.records)
        AddRecordLines(lines, record, QString());
    return lines.join(u'\n');
}

QString WrittenText(const NdefTag &tag, const std::vector<std::size_t> &blocks) {
    if (blocks.empty())
        return QCoreApplication::translate("NdefPage", "%1 已有此内容：未写入任何块").arg(tag.Name());
    QStringList numbers;
    for (const std::size_t block : blocks)
        numbers << QString::number(block);
    return QCoreApplication::translate("NdefPage", "%1：第 %2 块已按此顺序写入并校验")
        .arg(tag.Name(), numbers.join(QStringLiteral(", ")));
}
} // namespace

void TFrmMain::CompleteNdefPage() {
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), false); // offered only when asked for
    edtNdefLang->setPlaceholderText(QLatin1String(RecordTypes::DefaultLanguage));
    for (QLabel *caption : {Label16, Label17})
        caption->adjustSize();
}

// Within the time a board at the line's speed takes; operator input waits meanwhile. A connection has no stops.
void TFrmMain::StartNdefSession() {
    const int replyMs = static_cast<int>(WireTime::ReplyTimeLimit(link->commBoard().Line().baudRate).count());
    ndefSession.emplace(*link, Session::Timing{replyMs, replyMs}, [] {});
    ndefSession->HoldOperatorInput();
}

// Each operation clears the page's result first, so that what it shows always comes from this operation's tag; a
// failure sets the status line and leaves the error report to say why.
void TFrmMain::RunNdefOperation(bool writes, const std::function<QString(NdefTag &)> &operation) {
    SetStatus(writes ? StatusText::Writing : StatusText::Reading);
    memNdef->clear();
    ndefRunning = true;
    const auto done = qScopeGuard([this] { ndefRunning = false; });
    try {
        NdefTag tag(*ndefSession);
        memNdef->setPlainText(operation(tag));
    } catch (...) {
        SetStatus(writes ? StatusText::WriteFailed : StatusText::ReadFailed);
        throw;
    }
    SetStatus(writes ? StatusText::WriteOk : StatusText::ReadOk);
}

void TFrmMain::btnNdefReadClick() {
    if (PassConnectionGuard())
        RunNdefOperation(false, [](NdefTag &tag) { return MessageText(tag, tag.Read()); });
}

void TFrmMain::btnNdefWriteClick() {
    if (!PassConnectionGuard())
        return;
    if (edtNdefContent->text().isEmpty()) {
        ShowNotice(tr("请输入要写入的网址或文本"));
        return;
    }
    if (edtNdefLang->text().toUtf8().size() > static_cast<qsizetype>(RecordTypes::MaxLanguageBytes)) {
        ShowNotice(tr("语言代码最长 %1 字节（UTF-8）").arg(RecordTypes::MaxLanguageBytes));
        return;
    }
    const Bytes message = NdefMessageOfFields();
    RunNdefOperation(true, [&message](NdefTag &tag) { return WrittenText(tag, tag.Write(message)); });
}

void TFrmMain::btnNdefFormatClick() {
    if (PassConnectionGuard())
        RunNdefOperation(true, [](NdefTag &tag) { return WrittenText(tag, tag.Format()); });
}

Bytes TFrmMain::NdefMessageOfFields() {
    const std::string content = edtNdefContent->text().toStdString();
    const std::string language =
        edtNdefLang->text().isEmpty() ? std::string(RecordTypes::DefaultLanguage) : edtNdefLang->text().toStdString();
    return NdefMessage::Encode(
        {rbNdefUri->isChecked() ? RecordTypes::Uri(content) : RecordTypes::Text(content, language)});
}
