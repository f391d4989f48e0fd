// What the line and the operator can throw at the window: each fault gives a clear status or error,
// and the window goes on working.
#include "PlayedBoardWindow.h"
#include "PtyBoard.h"
#include "link/SerialError.h"
#include "ui/ApplicationSetup.h"
#include "ui/SpinField.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace {
const QString TagUid = QStringLiteral("78563412000104E0");
}

// Tests build only the objects they need, some through StartBoardAndConnect and others from local
// variables, so the three pointers may be empty at any point outside the test that fills them.
class tst_Faults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }
    // Resetting an empty unique_ptr does nothing, so tests that never filled these pass through as
    // well. The window goes before the recorder and the board it works with.
    void cleanup() {
        window.reset();
        boxes.reset();
        board.reset();
    }

    void boardVanishesMidSession() {
        StartBoardAndConnect();
        // Copied first, because the board object is gone by the time the error text is checked for
        // its path.
        const QString path = board->path();
        board.reset(); // the board process ends and its pseudo-terminal goes away
        // No button is pressed here: the window has to notice the loss by itself while the event
        // loop runs.
        QTRY_VERIFY(!window->Connected());
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板"));
        QVERIFY(!window->Link().commBoard().PortOpen());
        // Gives a second report of the same loss time to appear, so that the count of 1 means the
        // operator is told once and not repeatedly.
        QTest::qWait(200);
        QCOMPARE(boxes->shown.size(), 1);
        QVERIFY(boxes->shown[0].text.contains(path));

        window->btnFind->click(); // still usable: the guard answers
        QCOMPARE(boxes->shown.size(), 2);
        QCOMPARE(boxes->shown[1].text, QStringLiteral("未连接到开发板！"));
    }

    // The request behind btnFind on the tag page is A4, and the board leaves it unanswered. After
    // 300 ms the window still shows the operation as started, with no failure and no change to the
    // field, and the next operation must complete regardless.
    void silentBoardLeavesTheOperationPending() {
        StartBoardAndConnect({QStringLiteral("--silent"), QStringLiteral("A4")});
        window->edtSeries->setText(QStringLiteral("kept"));
        window->btnFind->click();
        QTest::qWait(300);
        QCOMPARE(window->stStatus->text(), QStringLiteral("开始读取..."));
        QCOMPARE(window->edtSeries->text(), QStringLiteral("kept"));
        ReadTagInformation();
    }

    // A damaged reply ends the operation with the same failure status as a refusal, and none of
    // its data reaches the field. The read that follows shows that the damage does not spoil the
    // next reply.
    void corruptReplyShowsAFailure() {
        StartBoardAndConnect({QStringLiteral("--corrupt"), QStringLiteral("A5")});
        window->edtUID1->setText(TagUid);
        window->edtRead15693->setText(QStringLiteral("kept"));
        window->Button1->click();
        QTRY_COMPARE(window->stStatus->text(), QStringLiteral("数据读取失败"));
        QCOMPARE(window->edtRead15693->text(), QStringLiteral("kept"));
        ReadTagInformation();
    }

    // The answer carries 12 data bytes, four for each of blocks 1 to 3, and reaches the window in
    // pieces, so it must be collected before it is decoded.
    void splitRepliesAreAssembled() {
        StartBoardAndConnect({QStringLiteral("--split"), QStringLiteral("3")});
        window->edtUID1->setText(TagUid);
        window->seStart->setValue(1);
        window->seNumber->setValue(3);
        window->Button1->click();
        QTRY_COMPARE(window->edtRead15693->text(), QStringLiteral("010101010202020203030303"));
    }

    void garbageFloodIsSurvived() {
        PlayedBoardWindow played;
        played.Connect();
        // A fixed seed gives the same garbage on every run, so a failure can be repeated.
        QRandomGenerator random(20261215);
        QByteArray garbage(64 * 1024, Qt::Uninitialized);
        // fillRange counts 32-bit words, not bytes: 65536 / 4 = 16384 words cover the whole
        // uninitialized array. The size must stay a multiple of 4, or the last bytes would be left
        // unset.
        random.fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
        played.board.Write(garbage);
        QTest::qWait(200); // the flood is read on its own before the reply comes
        // The payload is two zero bytes followed by the eight identifier bytes; only the latter
        // appear in edtSeries. No button is clicked for it, so the window accepts this reply
        // without a preceding request from the test.
        played.board.Write(
            PlayedBoardWindow::Reply(0xA4, 0, QByteArray::fromHex("0000") + QByteArray::fromHex(TagUid.toLatin1())));
        QTRY_COMPARE(played.window.edtSeries->text(), TagUid);
        QCOMPARE(played.window.stStatus->text(), QStringLiteral("数据读取成功"));
        QVERIFY(played.boxes.shown.isEmpty());
    }

    void pathThatIsNotASerialDevice_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("null device") << "/dev/null"
                                     << "it is not a serial device";
        QTest::newRow("folder") << "/tmp"
                                << "Is a directory";
        QTest::newRow("missing") << "/dev/ttyQUORVAN-missing"
                                 << "there is no such serial device";
        const QString regularFile = scratch.filePath(QStringLiteral("regular-file"));
        // The file must really exist, otherwise this row would meet the same reason as the missing
        // device. It lies in scratch, which lives as long as the test object and so outlasts the
        // data function.
        QFile file(regularFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QTest::newRow("regular file") << regularFile << "it is not a serial device";
    }

    void pathThatIsNotASerialDevice() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        boxes = std::make_unique<MessageRecorder>();
        // Both ports lead to the same path, so the choice in cbCom has no influence.
        window = std::make_unique<TFrmMain>(PortBindings{path, path});
        window->btnConnect->click();
        // Checked without waiting: a failed open is reported before click() returns.
        QCOMPARE(boxes->shown.size(), 1);
        QCOMPARE(boxes->shown[0].text, QStringLiteral("Cannot open %1: %2.").arg(path, reason));
        QVERIFY(!window->Link().commBoard().PortOpen());
        QCOMPARE(window->stStatus->text(), QStringLiteral("未连接到开发板"));
    }

    void settingsTheControlCannotTake_data() {
        QTest::addColumn<QString>("speed");
        QTest::newRow("word") << "fast";
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-9600";
        QTest::newRow("extra field") << "9600,n";
    }

    // The line is a real pseudo-terminal, so only the speed can be at fault, and the start of the
    // message tells a rejected setting from a failed open. The same link then opens at 9600, which
    // shows that the rejected attempt leaves nothing behind.
    void settingsTheControlCannotTake() {
        QFETCH(QString, speed);
        PseudoTerminal line;
        BoardLink link(PortBindings{line.SlavePath(), {}});
        try {
            link.OpenPort(1, speed);
            QFAIL("settings accepted");
        } catch (const SerialError &error) {
            QVERIFY2(QString::fromStdString(error.what()).startsWith(QStringLiteral("Invalid port settings")),
                     error.what());
        }
        QVERIFY(!link.commBoard().PortOpen());
        link.OpenPort(1, QStringLiteral("9600"));
        QVERIFY(link.commBoard().PortOpen());
    }

    // Each row spoils one thing and keeps a valid speed of 19200, which differs from the 9600 the
    // control starts with.
    void badLineSettingsFields_data() {
        QTest::addColumn<QString>("settings");
        QTest::newRow("parity") << "19200,x,8,1";
        QTest::newRow("data bits") << "19200,n,9,1";
        QTest::newRow("stop bits") << "19200,n,8,3";
        QTest::newRow("too few") << "19200,n,8";
    }

    void badLineSettingsFields() {
        QFETCH(QString, settings);
        SerialControl control(PortBindings::Defaults());
        QVERIFY_THROWS_EXCEPTION(SerialError, control.setSettings(settings));
        // Settings are taken as a whole or not at all: had the valid 19200 been stored before the
        // bad field was found, these two lines would show it.
        QCOMPARE(control.Settings(), QStringLiteral("9600,n,8,1"));
        QCOMPARE(control.Line().baudRate, 9600);
    }

    void sendOnAClosedPortIsAnError() {
        BoardLink link(PortBindings::Defaults());
        QVERIFY_THROWS_EXCEPTION(SerialError, link.SendCmd(0xA4, {}));
    }

private:
    // The board sits on the first port, so cbCom can stay as the window sets it. The options go to
    // the board unchanged and choose the fault it plays.
    void StartBoardAndConnect(const QStringList &options = {}) {
        board = std::make_unique<PtyBoard>();
        QVERIFY2(board->start(options), qPrintable(board->errorString()));
        boxes = std::make_unique<MessageRecorder>();
        window = std::make_unique<TFrmMain>(PortBindings{board->path(), {}});
        window->btnConnect->click();
        QTRY_VERIFY(window->Connected());
    }

    // Serves as proof that the window still works after a fault. Both callers come here with a
    // different status on display, so the success text can only come from this read.
    void ReadTagInformation() {
        window->edtUID3->setText(TagUid);
        window->Button3->click();
        QTRY_COMPARE(window->stStatus->text(), QStringLiteral("数据读取成功"));
        QVERIFY(window->edtInfo15693->text().contains(TagUid));
    }

    std::unique_ptr<PtyBoard> board;
    std::unique_ptr<MessageRecorder> boxes;
    std::unique_ptr<TFrmMain> window;
    QTemporaryDir scratch;
};

QTEST_MAIN(tst_Faults)
#include "tst_Faults.moc"
