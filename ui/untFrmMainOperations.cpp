// The card operations: requests built from the fields, and replies shown in them.
#include "ui/untFrmMain.h"

#include "protocol/CommandCodes.h"
#include "protocol/CommandSet.h"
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
// Turns what the user enters into card and tag requests, and puts the replies back into the form's
// fields and status. Key presses in the hex fields are filtered first. An operation then passes
// the connection guard, sets a progress status, pads its fields to full length, and hands a typed
// request to Send. The reply handlers work separately: they take the outcome from the reply's
// status and, for reads, render payload bytes as hex. No request is kept for them, so they rely on
// the reply and the widgets' present state.
constexpr int UidBytes = Tag15693::UidSize;
constexpr int KeyBytes = Card14443::KeySize;
constexpr int Iso15693BlockBytes = Tag15693::BlockSize;
constexpr int Iso14443BlockBytes = Card14443::BlockSize;

// Keeps the low eight bits, so 300 (0x12C) becomes 44 (0x2C) without an error. The spin fields'
// limits must therefore keep values within 0 to 255.
std::uint8_t LowByte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// The field's bytes, which ReadHexField always gives in the count asked for, as a fixed-size field.
template <std::size_t N> std::array<std::uint8_t, N> Fixed(const std::vector<std::uint8_t> &bytes) {
    // The result is dereferenced unchecked, so N must equal the byte count passed to ReadHexField.
    return *ExactBytes<N>(bytes);
}
} // namespace

// Membership here decides which fields eventFilter restricts to hex typing; other watched objects
// get the default handling.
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
    const QChar key = FilterHexKey(typed);
    if (key.isNull())
        return true; // dropped
    if (key == typed)
        return false;
    // The replacement passes through this filter again, so FilterHexKey must return its own output
    // unchanged; otherwise the resending would not end. sendEvent delivers synchronously, which
    // lets the event live on the stack.
    QKeyEvent changed(QEvent::KeyPress, press->key(), press->modifiers(), QString(key));
    QCoreApplication::sendEvent(watched, &changed);
    return true;
}

// Two hex digits make one byte, so a 4-byte value is padded to 8 digits. The padded text is
// written back, so the field shows what is sent.
std::vector<std::uint8_t> TFrmMain::ReadHexField(QLineEdit *field, int byteCount) {
    const QString padded = PadZero(field->text(), 2 * byteCount);
    field->setText(padded);
    return PairsToBytes(padded, byteCount);
}

void TFrmMain::btnFindClick() {
    if (!PassConnectionGuard())
        return;
    SetStatus(StatusText::Reading);
    // Any page other than TabSheet1 leads to the tag request.
    const bool iso14443 = PageControl1->currentWidget() == TabSheet1;
    if (iso14443)
        Send(CardSerialRead{});
    else
        Send(TagSerialRead{});
}

void TFrmMain::ReadIso15693Blocks() {
    if (!PassConnectionGuard())
        return;
    // Set before Send, so that it cannot overwrite a status shown during or after sending.
    SetStatus(StatusText::Reading);
    const TagBlocksRead request{Fixed<Tag15693::UidSize>(ReadHexField(edtUID1, UidBytes)), LowByte(seStart->value()),
                                LowByte(seNumber->value())};
    Send(request);
}

void TFrmMain::WriteIso15693Block() {
    if (!PassConnectionGuard())
        return;
    SetStatus(StatusText::Writing);
    const TagBlockWrite request{Fixed<Tag15693::UidSize>(ReadHexField(edtUID2, UidBytes)),
                                LowByte(seWriteStart->value()),
                                Fixed<Tag15693::BlockSize>(ReadHexField(edtWrite15693, Iso15693BlockBytes))};
    Send(request);
}

void TFrmMain::ReadIso15693Info() {
    if (!PassConnectionGuard())
        return;
    SetStatus(StatusText::Reading);
    const TagInfoRead request{Fixed<Tag15693::UidSize>(ReadHexField(edtUID3, UidBytes))};
    Send(request);
}

// Combines the two combo box positions into one block number; Iso14443BlockField uses only
// cbIndex, so both must be read under the same selection.
std::uint8_t TFrmMain::Iso14443BlockNumber() const {
    return Card14443::AbsoluteBlock(static_cast<std::size_t>(cbDistrict->currentIndex()),
                                    static_cast<std::size_t>(cbIndex->currentIndex()));
}

QLineEdit *TFrmMain::Iso14443BlockField() const {
    QLineEdit *const blocks[] = {edtData0, edtData1, edtData2, edtData3};
    // With nothing selected the index is -1, which the clamp turns into 0, giving edtData0.
    return blocks[std::clamp(cbIndex->currentIndex(), 0, 3)];
}

// Shared by block reads and writes. Key type B applies whenever rbPwdA is unchecked. It is not
// const because reading the key rewrites edtPwd in padded form.
CardBlockRead TFrmMain::Iso14443Access() {
    return {Iso14443BlockNumber(), rbPwdA->isChecked() ? Card14443::KeyTypeA : Card14443::KeyTypeB,
            Fixed<Card14443::KeySize>(ReadHexField(edtPwd, KeyBytes))};
}

void TFrmMain::ReadIso14443Block() {
    if (!PassConnectionGuard())
        return;
    SetStatus(StatusText::Reading);
    Send(Iso14443Access());
}

void TFrmMain::WriteIso14443Block() {
    if (!PassConnectionGuard())
        return;
    SetStatus(StatusText::Writing);
    // The block number and the data field both follow cbIndex, so the data sent comes from the
    // field belonging to the addressed block.
    const CardBlockWrite request{Iso14443Access(),
                                 Fixed<Card14443::BlockSize>(ReadHexField(Iso14443BlockField(), Iso14443BlockBytes))};
    Send(request);
}

void TFrmMain::HandleCardSerialReply(const Reply &reply) {
    ShowSerial(reply, reply.payload);
}

void TFrmMain::HandleTagSerialReply(const Reply &reply) {
    // The serial is picked out before ShowSerial checks the status, so TagSerial is also given the
    // payloads of failed replies.
    ShowSerial(reply, ReplyLayout::TagSerial(reply.payload));
}

// Common end of both serial reads. A failure changes only the status, so edtSeries keeps the
// serial from an earlier read.
void TFrmMain::ShowSerial(const Reply &reply, std::span<const std::uint8_t> serial) {
    if (reply.status != Status::Ok) {
        SetStatus(StatusText::ReadFailed);
        return;
    }
    SetStatus(StatusText::ReadOk);
    edtSeries->setText(HexRender(serial));
}

void TFrmMain::HandleTagReadReply(const Reply &reply) {
    const bool ok = reply.status == Status::Ok;
    SetStatus(ok ? StatusText::ReadOk : StatusText::ReadFailed);
    if (ok)
        edtRead15693->setText(HexRender(ReplyLayout::TagBlocks(reply.payload)));
}

void TFrmMain::HandleTagWriteReply(const Reply &reply) {
    SetStatus(reply.status == Status::Ok ? StatusText::WriteOk : StatusText::WriteFailed);
}

void TFrmMain::HandleTagInfoReply(const Reply &reply) {
    const bool ok = reply.status == Status::Ok;
    SetStatus(ok ? StatusText::ReadOk : StatusText::ReadFailed);
    if (ok)
        edtInfo15693->setText(HexRender(reply.payload));
}

// If cbIndex moves from 0 to 2 before the reply arrives, block 0's bytes appear in edtData2.
void TFrmMain::HandleCardReadReply(const Reply &reply) {
    const bool ok = reply.status == Status::Ok;
    SetStatus(ok ? StatusText::ReadOk : StatusText::ReadFailed);
    if (ok)
        Iso14443BlockField()->setText(HexRender(reply.payload)); // the block chosen now, not at the request
}

void TFrmMain::HandleCardWriteReply(const Reply &reply) {
    SetStatus(reply.status == Status::Ok ? StatusText::WriteOk : StatusText::WriteFailed);
}
