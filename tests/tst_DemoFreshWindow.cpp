// The demo as a new user tries it: against the virtual board, every button of a fresh window works with
// its fields as the window starts, the identifier fields left empty.
#include "MessageRecorder.h"
#include "PtyBoard.h"
#include "ui/StatusTexts.h"
#include "ui/untFrmMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class tst_DemoFreshWindow : public QObject {
    Q_OBJECT

private slots:
    void everyIso15693ButtonWorksWithEmptyIdentifier();
};

void tst_DemoFreshWindow::everyIso15693ButtonWorksWithEmptyIdentifier() {
    PtyBoard board;
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    MessageRecorder boxes;
    TFrmMain window(PortBindings{board.path(), {}});
    window.btnConnect->click();
    QTRY_VERIFY(window.Connected());
    for (const QLineEdit *uid : {window.edtUID1, window.edtUID2, window.edtUID3})
        QVERIFY(uid->text().isEmpty());

    struct Press {
        QPushButton *button;
        const char *success;
    };
    for (const Press &press : {Press{window.btnFind, StatusText::ReadOk}, Press{window.Button1, StatusText::ReadOk},
                               Press{window.Button2, StatusText::WriteOk}, Press{window.Button3, StatusText::ReadOk}}) {
        press.button->click();
        QTRY_COMPARE(window.stStatus->text(), StatusText::Translated(press.success));
    }
    QVERIFY(!window.edtRead15693->text().isEmpty());
    QVERIFY(window.edtInfo15693->text().contains(QStringLiteral("78563412000104E0")));
    QVERIFY(boxes.shown.isEmpty());
}

QTEST_MAIN(tst_DemoFreshWindow)
#include "tst_DemoFreshWindow.moc"
