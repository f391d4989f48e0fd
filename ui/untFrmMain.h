#pragma once

#include "link/BoardLink.h"
#include "ndef/Bytes.h"
#include "operations/Session.h"

#include "ui_untFrmMain.h"

#include <QWidget>

#include <functional>
#include <optional>

struct CardBlockRead;
class NdefTag;

// The program's one window: port settings and connection, the serial-number read, and the pages of
// card operations. Its controls come from the form untFrmMain.ui. It owns the link to the board and
// routes every reply that arrives.
class TFrmMain : public QWidget, public Ui::TFrmMain {
    Q_OBJECT
public:
    explicit TFrmMain(const PortBindings &ports, QWidget *parent = nullptr);

    bool Connected() const { return IsConnected; }
    BoardLink &Link() { return *link; }
    // Offers the card page as the first tab; the window stays on the page it shows.
    void ShowCardPage();
    // Offers the NDEF page as the last tab.
    void ShowNdefPage();

signals:
    // A reply from the board has been shown on the window.
    void ReplyHandled(quint8 cmd, quint8 status);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CompleteForm();
    void CompleteNdefPage();
    void ConnectHandlers();
    // Wires a signal to a handler that runs inside the error report.
    template <typename Sender, typename Signal> void Bind(Sender *sender, Signal signal, void (TFrmMain::*handler)());

    void FormCreate();
    void RzURLLabel2Click();
    void btnConnectClick();
    void btnCloseClick();
    void HandleResponse(const Reply &reply);
    void HandleConnectReply(const Reply &reply);
    // Which handler shows the reply to each command of the command table (untFrmMain.cpp).
    struct ReplyRoutes;

    // Card operations.
    void edtData0KeyPress(QChar &Key);
    void btnFindClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void btnReadClick(const QObject *Sender);
    void ReadIso14443Block();
    void WriteIso14443Block();
    void HandleCardSerialReply(const Reply &reply);
    void HandleTagSerialReply(const Reply &reply);
    void ShowSerial(const Reply &reply, std::span<const std::uint8_t> serial);
    void HandleCardReadReply(const Reply &reply);
    void HandleCardWriteReply(const Reply &reply);
    void HandleTagReadReply(const Reply &reply);
    void HandleTagWriteReply(const Reply &reply);
    void HandleTagInfoReply(const Reply &reply);
    // The NDEF page.
    // A connect reply starts a connection, perhaps to another board: the page's requests go in a session of its own.
    void StartNdefSession();
    void RunNdefOperation(bool writes, const std::function<QString(NdefTag &)> &operation);
    void btnNdefReadClick();
    void btnNdefWriteClick();
    void btnNdefFormatClick();
    Bytes NdefMessageOfFields();
    // Fills the field up to its byte count, writes it back, and returns its bytes.
    std::vector<std::uint8_t> ReadHexField(QLineEdit *field, int byteCount);
    std::uint8_t Iso14443BlockNumber() const;
    // Block number, key type and key: the head of every card request.
    CardBlockRead Iso14443Access();
    QLineEdit *Iso14443BlockField() const;
    QList<QLineEdit *> HexFields() const;
    void HandlePortLost(const QString &message);
    // Shows the notice and returns false while no board has accepted us.
    bool PassConnectionGuard() const;
    void SetDisconnected();
    // Shows one of StatusText's texts in the installed language.
    void SetStatus(const char *text);

    BoardLink *link;
    // The NDEF page's requests paired with their replies, which the window otherwise shows by command code alone.
    std::optional<Session> ndefSession;
    // While an NDEF operation runs, the replies that arrive are its own.
    bool ndefRunning = false;
    bool IsConnected = false;
};
