/*
 * Sets up the program's window, opens and closes the board's port, and passes each reply to the
 * handler its command code selects. Clicks and replies run inside RunHandler, so a handler may
 * simply throw. An open port is not yet a connection: IsConnected turns true when the board
 * accepts the connect request, and closing or losing the port, or a failed attempt, clears it.
 */
#include "ui/untFrmMain.h"

#include "BuildSettings.h"
#include "flash/Flash.h"
#include "protocol/CommandCodes.h"
#include "ui/HandlerGuard.h"
#include "ui/HyperlinkLabel.h"
#include "ui/StatusTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>

#include <algorithm>

namespace {
// The form's text sizes are those of the original 13-pixel font and Chinese texts; a substitute font or a
// translation may need more.
void FitText(QLabel *label) {
    // Only grows: a label 28 wide whose text needs 40 becomes 40, while one needing 20 stays 28.
    label->resize(std::max(label->width(), label->sizeHint().width()),
                  std::max(label->height(), label->fontMetrics().height()));
}
} // namespace

// CustomizeWindowHint turns off the default title bar, so the window has just the parts listed
// here, with no maximize button.
TFrmMain::TFrmMain(const PortBindings &ports, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      link(new BoardLink(ports, this)) {
    setupUi(this);
    CompleteForm();

    // Centres the window in the area left free by panels: 500 wide in an area 1000 wide from 0, it
    // lands at x = 499 - 249 = 250.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    ConnectHandlers();
    FormCreate();
}

// What the form leaves to the program: build settings, sizes that follow the font, and the hidden page.
void TFrmMain::CompleteForm() {
    // The classic style draws a group's title on its frame line, so no control near the top edge crosses it.
    auto *classic = QStyleFactory::create(QStringLiteral("Windows"));
    // setStyle does not take ownership, so the window becomes the style's parent and keeps it
    // alive for the group boxes.
    classic->setParent(this);
    for (QGroupBox *group : findChildren<QGroupBox *>())
        group->setStyle(classic);
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);

    setWindowTitle(windowTitle().arg(QLatin1String(BuildSettings::MakerHost)));
    RzURLLabel1->setText(QLatin1String(BuildSettings::MakerHost));
    RzURLLabel1->SetTarget(QUrl(QLatin1String(BuildSettings::MakerPage)));
    edtPwd->setText(QLatin1String(BuildSettings::DefaultKey));
    SetStatus(StatusText::NotConnected);

    for (QLabel *link : {RzURLLabel1, RzURLLabel2})
        FitText(link);
    for (QLabel *caption : {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10, Label11,
                            Label12, Label13, Label14, Label15})
        caption->adjustSize();
    // Keystrokes go straight into these fields, without an input method composing text from them.
    for (QLineEdit *block : {edtData0, edtData1, edtData2, edtData3})
        block->setAttribute(Qt::WA_InputMethodEnabled, false);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), false); // the card page is not offered
    CompleteNdefPage();
}

void TFrmMain::ShowCardPage() {
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), true);
}

void TFrmMain::ShowNdefPage() {
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), true);
}

template <typename Sender, typename Signal>
void TFrmMain::Bind(Sender *sender, Signal signal, void (TFrmMain::*handler)()) {
    // With the window as context the connection ends when the window does. The lambda takes no
    // arguments, so the checked state that clicked carries is dropped.
    connect(sender, signal, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

void TFrmMain::ConnectHandlers() {
    Bind(RzURLLabel2, &HyperlinkLabel::clicked, &TFrmMain::RzURLLabel2Click);
    Bind(btnConnect, &QPushButton::clicked, &TFrmMain::btnConnectClick);
    Bind(btnClose, &QPushButton::clicked, &TFrmMain::btnCloseClick);
    Bind(btnFind, &QPushButton::clicked, &TFrmMain::btnFindClick);
    Bind(Button1, &QPushButton::clicked, &TFrmMain::ReadIso15693Blocks);
    Bind(Button2, &QPushButton::clicked, &TFrmMain::WriteIso15693Block);
    Bind(Button3, &QPushButton::clicked, &TFrmMain::ReadIso15693Info);
    Bind(btnRead, &QPushButton::clicked, &TFrmMain::ReadIso14443Block);
    Bind(btnWrite, &QPushButton::clicked, &TFrmMain::WriteIso14443Block);
    Bind(btnNdefRead, &QPushButton::clicked, &TFrmMain::btnNdefReadClick);
    Bind(btnNdefWrite, &QPushButton::clicked, &TFrmMain::btnNdefWriteClick);
    Bind(btnNdefFormat, &QPushButton::clicked, &TFrmMain::btnNdefFormatClick);
    for (QLineEdit *field : HexFields())
        field->installEventFilter(this);

    connect(link, &BoardLink::ReplyReceived, this,
            [this](const Reply &reply) { RunHandler([&] { HandleResponse(reply); }); });
    connect(&link->commBoard(), &SerialControl::PortLost, this, &TFrmMain::HandlePortLost);
}

void TFrmMain::FormCreate() {
    IsConnected = false;
    ShowFlash(qApp);
}

void TFrmMain::RzURLLabel2Click() {
    ShowFlash(qApp);
}

void TFrmMain::btnConnectClick() {
    // Closing an open port ends the connection it carried, whatever the new attempt gives.
    if (link->commBoard().PortOpen())
        SetDisconnected();
    try {
        // The list counts from 0 and the ports from 1: COM2 has index 1 and opens port 2.
        link->OpenPort(cbCom->currentIndex() + 1, cbv->currentText());
    } catch (...) {
        SetDisconnected();
        // Passed on so that RunHandler reports the reason; the status line is already reset by
        // then.
        throw;
    }
    // The window counts as connected only once HandleConnectReply sees this request's reply with
    // status Ok.
    Send(ConnectRequest{BuildSettings::ConnectTag});
}

void TFrmMain::btnCloseClick() {
    link->ClosePort();
    SetDisconnected();
}

void TFrmMain::HandlePortLost(const QString &message) {
    SetDisconnected();
    ShowErrorReport(message);
}

bool TFrmMain::PassConnectionGuard() const {
    if (!IsConnected)
        ShowNotice(tr("未连接到开发板！"));
    return IsConnected;
}

void TFrmMain::SetDisconnected() {
    IsConnected = false;
    SetStatus(StatusText::NotConnected);
}

void TFrmMain::SetStatus(const char *text) {
    stStatus->setText(StatusText::Translated(text));
}

void TFrmMain::HandleResponse(const Reply &reply) {
    if (ndefRunning)
        return; // the NDEF page's request awaits it
    const ReplyRoutes::Route *route = ReplyRoutes::Of(reply.cmd);
    if (route == nullptr)
        return; // not a reply of ours: nothing changes
    (this->*route->handler)(reply);
    // Emitted after the handler returns; a handler that throws, an unrouted code or a running NDEF
    // operation leaves the signal out.
    emit ReplyHandled(reply.cmd, reply.status);
}

void TFrmMain::HandleConnectReply(const Reply &reply) {
    IsConnected = reply.status == Status::Ok;
    // Runs for a refused connect too. Because a session is made before any caller can pass the
    // connection guard, RunNdefOperation may dereference it without a check.
    StartNdefSession();
    SetStatus(IsConnected ? StatusText::Connected : StatusText::ConnectFailed);
}
