#pragma once

#include "link/BoardLink.h"
#include "ndef/Bytes.h"
#include "operations/Session.h"
#include "protocol/CommandSet.h"

#include "ui_untFrmMain.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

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
    // Which handler shows the reply to each command the window sends.
    struct ReplyRoutes;
    // Sends the request; the build fails for a request whose reply ReplyRoutes does not route.
    template <typename Request> void Send(const Request &request);

    // Card operations.
    void btnFindClick();
    void ReadIso15693Blocks();
    void WriteIso15693Block();
    void ReadIso15693Info();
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

struct TFrmMain::ReplyRoutes {
    using Handler = void (TFrmMain::*)(const Reply &);
    struct Route {
        std::uint8_t code;
        Handler handler;
    };

    static constexpr std::array Table{
        Route{ConnectRequest::Code, &TFrmMain::HandleConnectReply},
        Route{CardSerialRead::Code, &TFrmMain::HandleCardSerialReply},
        Route{CardBlockRead::Code, &TFrmMain::HandleCardReadReply},
        Route{CardBlockWrite::Code, &TFrmMain::HandleCardWriteReply},
        Route{TagSerialRead::Code, &TFrmMain::HandleTagSerialReply},
        Route{TagBlocksRead::Code, &TFrmMain::HandleTagReadReply},
        Route{TagBlockWrite::Code, &TFrmMain::HandleTagWriteReply},
        Route{TagInfoRead::Code, &TFrmMain::HandleTagInfoReply},
    };

    // Whether the table routes the command's reply; asked at compile time, so without comparing addresses, which a
    // build with the sanitizers does not take as constants.
    static constexpr bool Routes(std::uint8_t code) {
        return std::ranges::any_of(Table, [code](const Route &route) { return route.code == code; });
    }

    // The route of the command's reply; none for a code the table does not route.
    static const Route *Of(std::uint8_t code) {
        const auto *route = std::ranges::find(Table, code, &Route::code);
        return route == Table.end() ? nullptr : route;
    }
};

template <typename Request> void TFrmMain::Send(const Request &request) {
    static_assert(ReplyRoutes::Routes(Request::Code), "the window has a handler that shows the reply to its request");
    link->SendCmd(Request::Code, request.Payload());
}
