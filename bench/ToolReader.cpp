/*
 * Works the tool's real window through its own widgets and times how long the host takes over a
 * block read. A request is a click, after which WaitForReply runs the event loop until the window
 * signals that it handled the reply. Two hooks feed that wait and the timing: the message
 * presenter collects the texts of boxes, and an event filter on the application notes when the
 * port last became readable.
 */
#include "ToolReader.h"

#include "protocol/CommandCodes.h"
#include "ui/MessageBoxes.h"
#include "ui/SpinField.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QSocketNotifier>

#include <stdexcept>

namespace {
constexpr int ReplyTimeoutMs = 5000;
constexpr int WakeUpIntervalMs = 500;
constexpr int HexDigitsPerBlock = 8;

// The port is looked up among the children of the window's serial control, so the reference is
// good only as long as the window lives.
const QSerialPort &PortOf(TFrmMain &window) {
    const auto *port = window.Link().commBoard().findChild<QSerialPort *>();
    if (port == nullptr)
        throw std::logic_error("The window's serial control has no serial port");
    return *port;
}
} // namespace

ToolReader::ToolReader(const QString &devicePath, const QString &tagUid, int blockCount)
    : window(PortBindings{devicePath, QString()}), port(PortOf(window)), blockCount(blockCount) {
    // Boxes are collected instead of shown, so that WaitForReply can throw their text.
    SetMessagePresenter([this](const MessageBoxRequest &request) { messageBoxes.append(request.text); });
    connect(&window, &TFrmMain::ReplyHandled, this, &ToolReader::RecordHandled);
    qApp->installEventFilter(this);
    wakeUp.start(WakeUpIntervalMs);

    window.edtUID1->setText(tagUid);
    window.seNumber->setValue(blockCount);
}

ToolReader::~ToolReader() {
    // Both hooks point at this object, so they are undone before its members go.
    qApp->removeEventFilter(this);
    SetMessagePresenter({});
}

// An application-wide filter sees the socket event before the notifier acts on it, hence before
// the bytes are read. A reply that arrives in several pieces overwrites the time with each,
// leaving that of the last; returning false lets the event go on to the port.
bool ToolReader::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::SockAct) {
        const auto *notifier = qobject_cast<const QSocketNotifier *>(watched);
        if (notifier != nullptr && notifier->type() == QSocketNotifier::Read && notifier->socket() == port.handle())
            lastPortRead = Clock::now();
    }
    return false;
}

void ToolReader::RecordHandled(std::uint8_t cmd, std::uint8_t status) {
    handled = HandledReply{cmd, status, Clock::now()};
}

ToolReader::HandledReply ToolReader::WaitForReply(std::uint8_t cmd) {
    const QDeadlineTimer deadline(ReplyTimeoutMs);
    while (!handled || handled->cmd != cmd) {
        if (!messageBoxes.isEmpty())
            throw std::runtime_error("The window showed a message: " + messageBoxes.first().toStdString());
        if (deadline.hasExpired())
            throw std::runtime_error("The window got no reply to its request within the time allowed");
        // Sleeps until some event comes; the 500 ms timer bounds that sleep, so a missing reply is
        // noticed about 5.5 s after the start at the latest.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Empties the slot, so that the next wait for the same command cannot take this reply for its
    // own.
    return *std::exchange(handled, std::nullopt);
}

void ToolReader::SetShown(bool shown) {
    window.setVisible(shown);
}

void ToolReader::Connect() {
    window.btnConnect->click();
    if (WaitForReply(Cmd::Connect).status != Status::Ok)
        throw std::runtime_error("The board refused the connection");
}

void ToolReader::Disconnect() {
    window.btnClose->click();
}

double ToolReader::ReadBlocks(int firstBlock) {
    window.seStart->setValue(firstBlock);
    window.Button1->click();
    const HandledReply reply = WaitForReply(Cmd::ReadBlocks15693);
    if (reply.status != Status::Ok)
        throw std::runtime_error("The board answered the block read with a failure status");
    // Eight digits a block and nothing between them: 4 blocks must give 32 characters.
    if (window.edtRead15693->text().size() != blockCount * HexDigitsPerBlock)
        throw std::runtime_error("The result field does not hold the blocks read");
    return std::chrono::duration<double, std::milli>(reply.at - lastPortRead).count();
}
