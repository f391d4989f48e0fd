// The card operations: requests built from the fields, and replies shown in them.
#include "ui/untFrmMain.h"

#include "protocol/CommandCodes.h"
#include "ui/HandlerGuard.h"
#include "ui/HexText.h"
#include "ui/SpinField.h"
#include "ui/StatusTexts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace {
constexpr int UidBytes = 8;
constexpr int KeyBytes = 6;
constexpr int Iso15693BlockBytes = 4;
constexpr int Iso14443BlockBytes = 16;
constexpr std::size_t A4HiddenBytes = 2; // leading bytes of a serial-number reply that are not shown
constexpr std::size_t A5HiddenBytes = 1;
constexpr std::uint8_t KeyA = 0;
constexpr std::uint8_t KeyB = 1;

void Append(std::vector<std::uint8_t> &payload, const std::vector<std::uint8_t> &bytes) {
    payload.insert(payload.end(), bytes.begin(), bytes.end());
}

std::uint8_t LowByte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

QString RenderFrom(const Reply &reply, std::size_t first) {
    const std::span<const std::uint8_t> payload(reply.payload);
    return HexRender(payload.size() > first ? payload.subspan(first) : std::span<const std::uint8_t>());
}
} // namespace

QList<QLineEdit *> TFrmMain::HexFields() const {
    return {edtPwd, edtData0, edtData1, edtData2, edtData3, edtUID1, edtUID2, edtUID3, edtWrite15693};
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !HexFields().contains(watched))
        return QWidget::eventFilter(watched, event);
    const auto *press = static_cast<QKeyEvent *>(event);
    // Only typed characters pass the filter; Delete types none.
    if (press->text().size() != 1 || press->key() == Qt::Key_Delete)
        return false;

    const QChar typed = press->text().front();
    QChar Key = typed;
    bool dropped = true;
    RunHandler([&] {
        edtData0KeyPress(Key);
        dropped = Key.isNull();
    });
    if (dropped || Key == typed)
        return dropped;
    QKeyEvent changed(QEvent::KeyPress, press->key(), press->modifiers(), QString(Key));
    QCoreApplication::sendEvent(watched, &changed);
    return true;
}

void TFrmMain::edtData0KeyPress(QChar &Key) {
    Key = FilterHexKey(Key);
}

std::vector<std::uint8_t> TFrmMain::ReadHexField(QLineEdit *field, int byteCount) {
    const QString padded = PadZero(field->text(), 2 * byteCount);
    field->setText(padded);
    return PairsToBytes(padded, byteCount);
}

void TFrmMain::btnFindClick() {
    if (!PassConnectionGuard())
        return;
    SetStatus(StatusText::Reading);
    const bool iso14443 = PageControl1->currentWidget() == TabSheet1;
    link->SendCmd(iso14443 ? Cmd::ReadSerial14443 : Cmd::ReadSerial15693, {});
}

void TFrmMain::Button1Click() {
    if (!PassConnectionGuard())
        return;
    SetStatus(StatusText::Reading);
    std::vector<std::uint8_t> payload = ReadHexField(edtUID1, UidBytes);
    payload.push_back(LowByte(seStart->value()));
    payload.push_back(LowByte(seNumber->value()));
    link->SendCmd(Cmd::ReadBlocks15693, payload);
}

void TFrmMain::Button2Click() {
    if (!PassConnectionGuard())
        return;
    SetStatus(StatusText::Writing);
    std::vector<std::uint8_t> payload = ReadHexField(edtUID2, UidBytes);
    payload.push_back(LowByte(seWriteStart->value()));
    Append(payload, ReadHexField(edtWrite15693, Iso15693BlockBytes));
    link->SendCmd(Cmd::WriteBlock15693, payload);
}

void TFrmMain::Button3Click() {
    if (!PassConnectionGuard())
        return;
    SetStatus(StatusText::Reading);
    link->SendCmd(Cmd::TagInfo15693, ReadHexField(edtUID3, UidBytes));
}

void TFrmMain::btnReadClick(const QObject *Sender) {
    if (!PassConnectionGuard())
        return;
    if (Sender->objectName() == QLatin1String("btnRead"))
        ReadIso14443Block();
    else
        WriteIso14443Block();
}

std::uint8_t TFrmMain::Iso14443BlockNumber() const {
    return LowByte(cbDistrict->currentIndex() * 4 + cbIndex->currentIndex());
}

QLineEdit *TFrmMain::Iso14443BlockField() const {
    QLineEdit *const blocks[] = {edtData0, edtData1, edtData2, edtData3};
    return blocks[std::clamp(cbIndex->currentIndex(), 0, 3)];
}

std::vector<std::uint8_t> TFrmMain::Iso14443Access() {
    std::vector<std::uint8_t> payload{Iso14443BlockNumber(), rbPwdA->isChecked() ? KeyA : KeyB};
    Append(payload, ReadHexField(edtPwd, KeyBytes));
    return payload;
}

void TFrmMain::ReadIso14443Block() {
    SetStatus(StatusText::Reading);
    link->SendCmd(Cmd::ReadBlock14443, Iso14443Access());
}

void TFrmMain::WriteIso14443Block() {
    SetStatus(StatusText::Writing);
    std::vector<std::uint8_t> payload = Iso14443Access();
    Append(payload, ReadHexField(Iso14443BlockField(), Iso14443BlockBytes));
    link->SendCmd(Cmd::WriteBlock14443, payload);
}

void TFrmMain::HandleSerialReply(const Reply &reply) {
    if (reply.status != Status::Ok) {
        SetStatus(StatusText::ReadFailed);
        return;
    }
    SetStatus(StatusText::ReadOk);
    edtSeries->setText(RenderFrom(reply, reply.cmd == Cmd::ReadSerial15693 ? A4HiddenBytes : 0));
}

void TFrmMain::HandleIso15693Reply(const Reply &reply) {
    const bool ok = reply.status == Status::Ok;
    switch (reply.cmd) {
    case Cmd::ReadBlocks15693:
        SetStatus(ok ? StatusText::ReadOk : StatusText::ReadFailed);
        if (ok)
            edtRead15693->setText(RenderFrom(reply, A5HiddenBytes));
        break;
    case Cmd::WriteBlock15693:
        SetStatus(ok ? StatusText::WriteOk : StatusText::WriteFailed);
        break;
    case Cmd::TagInfo15693:
        SetStatus(ok ? StatusText::ReadOk : StatusText::ReadFailed);
        if (ok)
            edtInfo15693->setText(RenderFrom(reply, 0));
        break;
    }
}

void TFrmMain::HandleIso14443Reply(const Reply &reply) {
    const bool ok = reply.status == Status::Ok;
    if (reply.cmd == Cmd::WriteBlock14443) {
        SetStatus(ok ? StatusText::WriteOk : StatusText::WriteFailed);
        return;
    }
    SetStatus(ok ? StatusText::ReadOk : StatusText::ReadFailed);
    if (ok)
        Iso14443BlockField()->setText(RenderFrom(reply, 0)); // the block chosen now, not at the request
}
