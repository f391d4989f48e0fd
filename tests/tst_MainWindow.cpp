// The window as it starts: controls, texts, places, limits, and the pieces it is built from.
#include "MessageRecorder.h"
#include "protocol/LineSpeeds.h"
#include "ui/ApplicationSetup.h"
#include "ui/HandlerGuard.h"
#include "ui/HyperlinkLabel.h"
#include "ui/SpinField.h"
#include "ui/untFrmMain.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace {
// The first row of the group's frame line as painted: the first pixel, from the top, that differs from the
// background in a column right of the title.
int PaintedFrameTop(QGroupBox *box) {
    // Only the window background flag is passed, which leaves out DrawChildren: the controls
    // inside the box are not painted and cannot be mistaken for the frame line.
    QImage image(box->size(), QImage::Format_RGB32);
    box->render(&image, {}, {}, QWidget::DrawWindowBackground);
    const int x = box->width() * 3 / 4;
    // Row 0 serves as the background sample, so the search starts at row 1.
    for (int y = 1; y < image.height(); ++y)
        if (image.pixel(x, y) != image.pixel(x, 0))
            return y;
    // No line found. The height is larger than a real frame position, and the caller's check
    // against half the height turns it into a failure.
    return image.height();
}
} // namespace

// Each test builds its own window or label, so no state of a control carries over from one test to
// the next. The splash is the exception: it is a separate top-level window, looked up through the
// application, and its test clears it away first.
class tst_MainWindow : public QObject {
    Q_OBJECT
private slots:
    // Has to run before the first window is built; the application name and window icon checked
    // below belong to the application, not to the window.
    void initTestCase() { SetUpApplication(); }

    void windowFrame() {
        TFrmMain window(PortBindings::Defaults());
        QCOMPARE(window.objectName(), QStringLiteral("FrmMain"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvan-1上位机演示程序（www.quorvan.example）"));
        // Equal minimum and maximum sizes fix the window, which the fixed control positions below
        // rely on.
        QCOMPARE(window.minimumSize(), QSize(506, 527));
        QCOMPARE(window.maximumSize(), QSize(506, 527));
        // pixelSize() gives -1 for a font set in points, so this also checks that the size was set
        // in pixels.
        QCOMPARE(window.font().pixelSize(), 13);
        // This is the family asked for, not the one the system found, so the check holds where the
        // font is not installed.
        QCOMPARE(window.font().families().first(), QStringLiteral("宋体"));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Quorvan系列上位机演示程序"));
        QVERIFY(!QApplication::windowIcon().isNull());
    }

    void startState() {
        TFrmMain window(PortBindings::Defaults());
        QVERIFY(!window.Connected());
        QCOMPARE(window.stStatus->text(), QStringLiteral("未连接到开发板"));
        QCOMPARE(window.cbCom->currentText(), QStringLiteral("COM1"));
        QCOMPARE(window.cbv->currentText(), QStringLiteral("19200"));
        QCOMPARE(window.PageControl1->currentWidget(), window.TabSheet2);
        // The first page is hidden but not removed: its controls still exist, and the tests below
        // find and check them.
        QVERIFY(!window.PageControl1->isTabVisible(0));
        QVERIFY(window.PageControl1->isTabVisible(1));
        QCOMPARE(window.edtPwd->text(), QStringLiteral("5C1E8A3B72D4"));
        QVERIFY(window.rbPwdA->isChecked());
        QVERIFY(!window.rbPwdB->isChecked());
        // Covers the edits whose names start with "edt". The spin fields' inner editors have no
        // name and are passed over, which matters because they do start with a text.
        for (QLineEdit *edit : window.findChildren<QLineEdit *>())
            if (edit != window.edtPwd && edit->objectName().startsWith(QLatin1String("edt")))
                QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
    }

    // The rectangles are x, y, width and height, counted from the parent's corner and not the
    // window's. cbv at {64, 60} in GroupBox1, itself at {8, 34}, therefore lies at {72, 94} in the
    // window.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("geometry");

        // The name is used twice, as the row's label in the test output and as the object name to
        // look up.
        const auto row = [](const char *name, const char *parent, const QString &text, QRect geometry) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << text << geometry;
        };
        row("GroupBox1", "FrmMain", "端口设置", {8, 34, 201, 153});
        row("cbv", "GroupBox1", "19200", {64, 60, 121, 21});
        row("cbCom", "GroupBox1", "COM1", {64, 28, 121, 21});
        row("btnConnect", "GroupBox1", "连接", {16, 104, 75, 25});
        row("btnClose", "GroupBox1", "断开", {104, 104, 75, 25});
        row("GroupBox2", "FrmMain", "读卡序列号", {224, 35, 273, 152});
        row("edtSeries", "GroupBox2", "", {72, 58, 185, 21});
        row("btnFind", "GroupBox2", "读序列号", {96, 104, 75, 25});
        row("stStatus1", "FrmMain", "状态提示：", {16, 8, 65, 17});
        row("stStatus", "FrmMain", "未连接到开发板", {88, 8, 233, 17});
        // The tab widget has no text of its own, so TextOf falls through to its empty result.
        row("PageControl1", "FrmMain", "", {8, 192, 489, 329});
        row("GroupBox3", "TabSheet1", "数据的读取和写入", {0, 12, 489, 273});
        row("edtData0", "GroupBox3", "", {80, 90, 385, 21});
        row("edtData3", "GroupBox3", "", {80, 192, 385, 21});
        row("cbDistrict", "GroupBox3", "0", {64, 20, 121, 21});
        row("cbIndex", "GroupBox3", "0", {64, 52, 121, 21});
        row("GroupBox4", "GroupBox3", "密钥输入", {208, 16, 273, 57});
        row("rbPwdA", "GroupBox4", "A密钥", {8, 24, 65, 17});
        row("rbPwdB", "GroupBox4", "B密钥", {72, 24, 65, 17});
        row("edtPwd", "GroupBox4", "5C1E8A3B72D4", {128, 24, 137, 21});
        row("btnRead", "GroupBox3", "读取", {128, 224, 75, 25});
        row("btnWrite", "GroupBox3", "写入", {232, 224, 75, 25});
        row("GroupBox5", "TabSheet2", "读取", {24, 8, 441, 81});
        row("edtUID1", "GroupBox5", "", {91, 20, 121, 21});
        row("edtRead15693", "GroupBox5", "", {91, 52, 343, 21});
        row("Button1", "GroupBox5", "读取", {10, 50, 75, 25});
        row("seStart", "GroupBox5", "0", {280, 19, 41, 22});
        row("seNumber", "GroupBox5", "1", {390, 19, 41, 22});
        row("GroupBox6", "TabSheet2", "写入", {24, 98, 441, 97});
        row("edtUID2", "GroupBox6", "", {91, 20, 121, 21});
        row("Button2", "GroupBox6", "写入：", {353, 58, 75, 25});
        row("edtWrite15693", "GroupBox6", "", {91, 60, 254, 21});
        row("seWriteStart", "GroupBox6", "0", {304, 19, 41, 22});
        row("GroupBox7", "TabSheet2", "读取标签信息", {24, 208, 441, 81});
        row("edtUID3", "GroupBox7", "", {91, 20, 121, 21});
        row("Button3", "GroupBox7", "读取", {10, 50, 75, 25});
        row("edtInfo15693", "GroupBox7", "", {91, 52, 343, 21});
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        TFrmMain window(PortBindings::Defaults());
        // Searches at every depth, so the nesting needs its own check through the parent's name
        // below.
        auto *control = window.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parentName);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(TextOf(control), text);
    }

    // Text and position are compared, not the size.
    void captionLabels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("Label1") << "Label1"
                                << "端口号：" << QPoint(16, 32);
        QTest::newRow("Label2") << "Label2"
                                << "波特率：" << QPoint(16, 64);
        QTest::newRow("Label3") << "Label3"
                                << "第0块：" << QPoint(32, 96);
        QTest::newRow("Label6") << "Label6"
                                << "第3块：" << QPoint(32, 193);
        QTest::newRow("Label7") << "Label7"
                                << "区号：" << QPoint(16, 24);
        QTest::newRow("Label8") << "Label8"
                                << "块号：" << QPoint(16, 56);
        QTest::newRow("Label9") << "Label9"
                                << "序列号：" << QPoint(16, 64);
        QTest::newRow("Label10") << "Label10"
                                 << "标签ID：" << QPoint(32, 24);
        QTest::newRow("Label11") << "Label11"
                                 << "开始块号：" << QPoint(216, 24);
        QTest::newRow("Label12") << "Label12"
                                 << "读取块号：" << QPoint(328, 24);
        QTest::newRow("Label13") << "Label13"
                                 << "标签ID：" << QPoint(39, 24);
        QTest::newRow("Label14") << "Label14"
                                 << "写入块号：" << QPoint(239, 24);
        QTest::newRow("Label15") << "Label15"
                                 << "标签ID：" << QPoint(32, 24);
    }

    void captionLabels() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QPoint, position);
        TFrmMain window(PortBindings::Defaults());
        auto *label = window.findChild<QLabel *>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), position);
    }

    void limitsAndLists() {
        TFrmMain window(PortBindings::Defaults());
        for (QLineEdit *edit : {window.edtData0, window.edtData1, window.edtData2, window.edtData3}) {
            // Two hexadecimal digits make a byte, so 32 characters hold 16 bytes. In the same way
            // the limits below of 16, 12 and 8 characters hold 8, 6 and 4 bytes.
            QCOMPARE(edit->maxLength(), 32);
            // With the input method off, characters reach the field as key presses and not as
            // composed text.
            QVERIFY(!edit->testAttribute(Qt::WA_InputMethodEnabled));
        }
        for (QLineEdit *edit : {window.edtUID1, window.edtUID2, window.edtUID3})
            QCOMPARE(edit->maxLength(), 16);
        QCOMPARE(window.edtPwd->maxLength(), 12);
        QCOMPARE(window.edtWrite15693->maxLength(), 8);
        for (QLineEdit *edit : {window.edtSeries, window.edtRead15693, window.edtInfo15693})
            QVERIFY(edit->isReadOnly());
        // Ties the list to the protocol's own table: a speed added there must show up here, in the
        // right order.
        QCOMPARE(Items(window.cbv), OfferedSpeedsFastestFirst());
        QCOMPARE(Items(window.cbCom), QStringList({"COM1", "COM2"}));
        QCOMPARE(window.cbDistrict->count(), 16);
        QCOMPARE(window.cbDistrict->itemText(15), QStringLiteral("15"));
        QCOMPARE(Items(window.cbIndex), QStringList({"0", "1", "2", "3"}));
        for (QComboBox *list : window.findChildren<QComboBox *>())
            QVERIFY(!list->isEditable());
        QCOMPARE(std::pair(window.seStart->minimum(), window.seStart->maximum()), std::pair(0, 63));
        // This one is a count and starts at 1, while the two start fields hold block numbers from
        // 0 to 63.
        QCOMPARE(std::pair(window.seNumber->minimum(), window.seNumber->maximum()), std::pair(1, 64));
        QCOMPARE(std::pair(window.seWriteStart->minimum(), window.seWriteStart->maximum()), std::pair(0, 63));
    }

    void controlsStayBelowTheirGroupFrameLine() {
        TFrmMain window(PortBindings::Defaults());
        window.show();
        // The frame is measured as painted, so the window has to be on screen with its style and
        // fonts applied.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QGroupBox *box : window.findChildren<QGroupBox *>()) {
            const int frameTop = PaintedFrameTop(box);
            QVERIFY2(frameTop < box->height() / 2, qPrintable(box->objectName()));
            // Direct children only, because y() counts from the parent. rbPwdA has y 24 inside
            // GroupBox4, which says nothing about the frame of GroupBox3 around it; GroupBox4 gets
            // its own turn in the outer loop.
            for (const QWidget *control : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                QVERIFY2(control->y() > frameTop + 1, qPrintable(control->objectName()));
        }
    }

    void tabOrder() {
        // The order does not follow the places on the form: cbv comes before cbCom although it
        // sits below it. Names missing from this list are skipped by the loop, so a new control is
        // checked only once it is added here.
        const QStringList expected = {"cbv",           "cbCom",        "btnConnect", "btnClose", "edtSeries",
                                      "btnFind",       "PageControl1", "edtData0",   "edtData1", "edtData2",
                                      "edtData3",      "cbDistrict",   "cbIndex",    "rbPwdA",   "rbPwdB",
                                      "edtPwd",        "btnRead",      "btnWrite",   "edtUID1",  "edtRead15693",
                                      "Button1",       "seStart",      "seNumber",   "edtUID2",  "Button2",
                                      "edtWrite15693", "seWriteStart", "edtUID3",    "Button3",  "edtInfo15693"};
        TFrmMain window(PortBindings::Defaults());
        QStringList order;
        // The focus chain is a ring, so the walk ends when it is back at the window. It also holds
        // the controls of the hidden page.
        for (QWidget *widget = window.nextInFocusChain(); widget != &window; widget = widget->nextInFocusChain()) {
            // A spin field takes the focus with its unnamed editor.
            const QString name =
                widget->objectName().isEmpty() ? widget->parentWidget()->objectName() : widget->objectName();
            // Passes over widgets that Tab does not reach and inner parts that Qt adds by itself.
            // A control met twice would be listed twice and fail the comparison.
            if ((widget->focusPolicy() & Qt::TabFocus) && expected.contains(name))
                order << name;
        }
        QCOMPARE(order, expected);
    }

    void linkLabels() {
        TFrmMain window(PortBindings::Defaults());
        HyperlinkLabel *site = window.RzURLLabel1;
        QCOMPARE(site->text(), QStringLiteral("www.quorvan.example"));
        QCOMPARE(site->Target(), QUrl(QStringLiteral("http://www.quorvan.example/")));
        QCOMPARE(site->pos(), QPoint(344, 4));
        // The form's width, unless the font at hand needs more for the text (as under Wine, without SimSun).
        QCOMPARE(site->width(), std::max(153, site->sizeHint().width()));
        QCOMPARE(site->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(site->font().underline());
        QCOMPARE(site->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(window.RzURLLabel2->text(), QStringLiteral("关于"));
        // With an empty target a click opens nothing, so this label serves as a plain button for
        // the splash.
        QVERIFY(window.RzURLLabel2->Target().isEmpty());
    }

    void linkTurnsPurpleOnlyOnceOpened() {
        HyperlinkLabel label;
        // The simulated click goes to the middle of the label, so it is given a size first.
        label.resize(100, 20);
        label.SetTarget(QUrl(QStringLiteral("http://www.quorvan.example/")));
        QList<QUrl> opened;
        bool succeed = false;
        // Stands in for the browser. It captures `succeed` by reference, so changing the variable
        // later changes the answer of the next click.
        label.SetUrlOpener([&](const QUrl &url) {
            opened.append(url);
            return succeed;
        });
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        // The opener was called but returned false, so the link must not count as visited.
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::red));

        succeed = true;
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(128, 0, 128));
    }

    void labelWithoutTargetOnlyRunsItsHandler() {
        HyperlinkLabel label;
        label.resize(30, 15);
        int opened = 0;
        // Would report success if it were called, so a wrong call would show up both in the count
        // and as a visited label.
        label.SetUrlOpener([&](const QUrl &) { return ++opened > 0; });
        QSignalSpy clicks(&label, &HyperlinkLabel::clicked);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(opened, 0);
        QVERIFY(!label.Visited());
    }

    void aboutLabelShowsTheSplashWithoutBlocking() {
        TFrmMain window(PortBindings::Defaults());
        // Splash() searches the whole application, so a splash left over from earlier would be
        // taken for the one this click opens.
        CloseSplash();
        QTest::mouseClick(window.RzURLLabel2, Qt::LeftButton);
        // Reached while the splash is still showing, which proves that the click handler did not
        // wait for it to close.
        QWidget *splash = Splash();
        QVERIFY(splash);
        QVERIFY(splash->isVisible());
        QTest::mouseClick(splash, Qt::LeftButton);
        // Polls, since the splash need not be gone by the time the click returns.
        QTRY_VERIFY(!Splash());
    }

    // The rows fit one rule: a full stop is added when the last character's code is above that of
    // the full stop itself. Letters, digits and Chinese characters are above it; blank,
    // exclamation mark and comma are below it and stay as they are, as does an empty message.
    void errorReportFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Port not open"
                                << "Port not open.";
        QTest::newRow("digit") << "error 8"
                               << "error 8.";
        QTest::newRow("chinese") << "端口错误"
                                 << "端口错误.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("blank") << "a "
                               << "a ";
        QTest::newRow("empty") << ""
                               << "";
        // Marks the edge of the rule: the slash is 2F, directly after the full stop at 2E, so it
        // still gets one.
        QTest::newRow("slash") << "a/"
                               << "a/.";
    }

    void errorReportFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // Must exist before the handler runs: it records the request for a message box, which the
        // checks below read.
        MessageRecorder boxes;
        RunHandler([&] { throw std::runtime_error(message.toStdString()); });
        // Also protects the lines below, since a failed comparison returns before shown[0] is
        // read.
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, shown);
        QCOMPARE(boxes.shown[0].caption, QStringLiteral("Quorvan系列上位机演示程序"));
        QVERIFY(boxes.shown[0].icon == MessageBoxRequest::Icon::Error);
    }

private:
    // Gives the text a user sees, whichever property holds it: the title of a group box, the
    // current entry of a list, the caption of a button. Push buttons and radio buttons share the
    // QAbstractButton case.
    static QString TextOf(QWidget *control) {
        if (auto *box = qobject_cast<QGroupBox *>(control))
            return box->title();
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            return edit->text();
        if (auto *list = qobject_cast<QComboBox *>(control))
            return list->currentText();
        if (auto *spin = qobject_cast<SpinField *>(control))
            return spin->text();
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            return button->text();
        if (auto *label = qobject_cast<QLabel *>(control))
            return label->text();
        return {};
    }

    static QStringList OfferedSpeedsFastestFirst() {
        QStringList speeds;
        for (const int baud : LineSpeeds::All)
            speeds.prepend(QString::number(baud));
        return speeds;
    }

    static QStringList Items(const QComboBox *list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }

    // Requires the window to be visible, so a splash that is closed but not yet deleted does not
    // count. Gives nullptr when there is none.
    static QWidget *Splash() {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("FlashWindow") && top->isVisible())
                return top;
        return nullptr;
    }

    static void CloseSplash() {
        // Closing hides the window, so the next search passes it over and the loop ends. It
        // depends on the splash accepting its close event.
        while (QWidget *splash = Splash())
            splash->close();
    }
};

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
