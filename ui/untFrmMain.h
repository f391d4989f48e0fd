#pragma once

#include "link/BoardLink.h"

#include <QWidget>

struct CardBlockRead;
class HyperlinkLabel;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SpinField;
class QTabWidget;

// The program's one window: port settings and connection, the serial-number read, and the pages of
// card operations. It owns the link to the board and routes every reply that arrives.
class TFrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMain(const PortBindings &ports, QWidget *parent = nullptr);

    bool Connected() const { return IsConnected; }
    BoardLink &Link() { return *link; }

    // Top level.
    HyperlinkLabel *RzURLLabel1;
    HyperlinkLabel *RzURLLabel2;
    QLabel *stStatus1;
    QLabel *stStatus;
    QTabWidget *PageControl1;
    // Port settings.
    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLabel *Label2;
    QComboBox *cbCom;
    QComboBox *cbv;
    QPushButton *btnConnect;
    QPushButton *btnClose;
    // Serial number.
    QGroupBox *GroupBox2;
    QLabel *Label9;
    QLineEdit *edtSeries;
    QPushButton *btnFind;
    // ISO14443 page.
    QWidget *TabSheet1;
    QGroupBox *GroupBox3;
    QLabel *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLineEdit *edtData0, *edtData1, *edtData2, *edtData3;
    QComboBox *cbDistrict;
    QComboBox *cbIndex;
    QGroupBox *GroupBox4;
    QRadioButton *rbPwdA;
    QRadioButton *rbPwdB;
    QLineEdit *edtPwd;
    QPushButton *btnRead;
    QPushButton *btnWrite;
    // ISO15693 page.
    QWidget *TabSheet2;
    QGroupBox *GroupBox5, *GroupBox6, *GroupBox7;
    QLabel *Label10, *Label11, *Label12, *Label13, *Label14, *Label15;
    QLineEdit *edtUID1, *edtUID2, *edtUID3;
    QLineEdit *edtRead15693;
    QLineEdit *edtWrite15693;
    QLineEdit *edtInfo15693;
    QPushButton *Button1, *Button2, *Button3;
    SpinField *seStart, *seNumber, *seWriteStart;

signals:
    // A reply from the board has been shown on the window.
    void ReplyHandled(quint8 cmd, quint8 status);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTopLevel();
    void BuildPortGroup();
    void BuildSerialGroup();
    void BuildPages();
    void BuildIso14443Page();
    void BuildIso15693Page();
    void ConnectHandlers();
    // Wires a signal to a handler that runs inside the error report.
    template <typename Sender, typename Signal> void Bind(Sender *sender, Signal signal, void (TFrmMain::*handler)());

    void FormCreate();
    void RzURLLabel2Click();
    void btnConnectClick();
    void btnCloseClick();
    void HandleResponse(const Reply &reply);

    // Card operations.
    void edtData0KeyPress(QChar &Key);
    void btnFindClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void btnReadClick(const QObject *Sender);
    void ReadIso14443Block();
    void WriteIso14443Block();
    void HandleSerialReply(const Reply &reply);
    void HandleIso15693Reply(const Reply &reply);
    void HandleIso14443Reply(const Reply &reply);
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
    void SetStatus(const QString &text);

    BoardLink *link;
    bool IsConnected = false;
};
