// The hexadecimal field rules and the spin field, without a board.
#include "MessageRecorder.h"
#include "ui/ApplicationSetup.h"
#include "ui/HexText.h"
#include "ui/SpinField.h"

#include <QLineEdit>
#include <QTest>

using Bytes = std::vector<std::uint8_t>;
// Lets the vector travel through a QtTest data column and come back with QFETCH.
Q_DECLARE_METATYPE(Bytes)

class tst_HexText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(); }

    // A kept value of QChar(0) means the key is refused. Lower-case letters are turned into
    // capitals, while backspace and tab pass unchanged so that editing and moving on still work.
    void keyFilter_data() {
        QTest::addColumn<QChar>("typed");
        QTest::addColumn<QChar>("kept");
        const auto row = [](const char *name, QChar typed, QChar kept) { QTest::newRow(name) << typed << kept; };
        row("digit 0", u'0', u'0');
        row("digit 9", u'9', u'9');
        row("capital A", u'A', u'A');
        row("capital F", u'F', u'F');
        row("lower a", u'a', u'A');
        row("lower f", u'f', u'F');
        row("backspace", QChar(8), QChar(8));
        row("tab", QChar(9), QChar(9));
        row("g", u'g', QChar(0));
        row("G", u'G', QChar(0));
        row("blank", u' ', QChar(0));
        row("hyphen", u'-', QChar(0));
        row("enter", QChar(13), QChar(0));
        row("ctrl-v", QChar(22), QChar(0));
        // Unicode counts this character as a digit, so a filter built on QChar::isDigit would let
        // it through.
        row("full-width one", QChar(0xFF11), QChar(0));
        row("chinese", u'块', QChar(0));
    }

    void keyFilter() {
        QFETCH(QChar, typed);
        QFETCH(QChar, kept);
        QCOMPARE(FilterHexKey(typed), kept);
    }

    // `padded` is what PadZero returns for two digits per byte, and `bytes` is what PairsToBytes
    // makes of that.
    void padAndConvert_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byteCount");
        QTest::addColumn<QString>("padded");
        QTest::addColumn<Bytes>("bytes");
        QTest::newRow("empty") << "" << 4 << "00000000" << Bytes{0, 0, 0, 0};
        // Zeros are added on the right, so a lone last digit becomes the high half of its byte:
        // "1A2" turns into "1A200000", and its second byte is 0x20, not 0x02.
        QTest::newRow("odd length") << "1A2" << 4 << "1A200000" << Bytes{0x1A, 0x20, 0, 0};
        QTest::newRow("full") << "78563412000104E0" << 8 << "78563412000104E0"
                              << Bytes{0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0};
        // Padding leaves the case alone; the conversion reads small letters as well.
        QTest::newRow("lower-case paste") << "ab" << 2 << "ab00" << Bytes{0xAB, 0x00};
        // PadZero does not cut a text that is too long. The limit comes from PairsToBytes, which
        // stops after byteCount pairs and leaves "56" unread.
        QTest::newRow("longer than the field") << "123456" << 2 << "123456" << Bytes{0x12, 0x34};
    }

    void padAndConvert() {
        QFETCH(QString, text);
        QFETCH(int, byteCount);
        QFETCH(QString, padded);
        QFETCH(Bytes, bytes);
        QCOMPARE(PadZero(text, 2 * byteCount), padded);
        QCOMPARE(PairsToBytes(padded, byteCount), bytes);
    }

    // The message quotes the first pair that fails, with a `$` before it. In "12G1" the pair "12"
    // converts and "G1" is named.
    void badPairNamesIt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("letter") << "12G1"
                                << "'$G1' is not a valid integer value";
        // The pair is "1 ", blank included. QString's own number conversion ignores blanks at the
        // ends and would take it as 1, so this row guards against a lenient conversion.
        QTest::newRow("blank inside") << "1 00"
                                      << "'$1 ' is not a valid integer value";
        // A signed conversion would read "-1" as a number. The error comes at this first pair,
        // before the absent second one matters.
        QTest::newRow("sign") << "-1"
                              << "'$-1' is not a valid integer value";
    }

    void badPairNamesIt() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            // Reaching the next line means nothing was thrown, and QFAIL ends the test there. An
            // exception of another type is not caught here.
            PairsToBytes(text, 2);
            QFAIL("no error for a non-hexadecimal pair");
        } catch (const HexConversionError &error) {
            QCOMPARE(QString::fromStdString(error.what()), message);
        }
    }

    void render() {
        QCOMPARE(HexRender(Bytes{0x0A, 0xFF, 0x00, 0x10}), QStringLiteral("0AFF0010"));
        QCOMPARE(HexRender(Bytes{}), QString());
    }

    // The rows show that the field filters single characters and does not judge the number: "+-"
    // and "1.5" stay as typed, while letters and blanks are left out.
    void spinTyping_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("digits") << "12"
                                << "12";
        QTest::newRow("signs") << "+-"
                               << "+-";
        QTest::newRow("decimal separator") << "1.5"
                                           << "1.5";
        QTest::newRow("letters refused") << "a1b"
                                         << "1";
        QTest::newRow("blank refused") << "1 2"
                                       << "12";
    }

    void spinTyping() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        SpinField spin(0, 63);
        spin.editor()->clear();
        // Sends real key events, so each character passes the field's key filter. setText, used in
        // the tests below, sets the text without key presses.
        QTest::keyClicks(spin.editor(), typed);
        QCOMPARE(spin.text(), shown);
    }

    void spinRefusesEnter() {
        SpinField spin(0, 63);
        spin.editor()->clear();
        bool entered = false;
        // The signal must stay silent: Return has to be swallowed before the editor acts on it.
        connect(spin.editor(), &QLineEdit::returnPressed, this, [&] { entered = true; });
        QTest::keyClick(spin.editor(), Qt::Key_Return);
        QVERIFY(!entered);
    }

    void spinSteps() {
        SpinField spin(1, 64);
        QTest::keyClick(spin.editor(), Qt::Key_Down);
        QCOMPARE(spin.value(), 1); // stops at the bottom
        QTest::keyClick(spin.editor(), Qt::Key_Up);
        QCOMPARE(spin.value(), 2);
        spin.setValue(64);
        QTest::keyClick(spin.editor(), Qt::Key_Up);
        QCOMPARE(spin.value(), 64);
        // Puts in a text that typing could not produce. It counts as the minimum 1, so one step up
        // gives 2.
        spin.setText(QStringLiteral("x"));
        QTest::keyClick(spin.editor(), Qt::Key_Up);
        QCOMPARE(spin.value(), 2); // a non-number counts as the minimum
    }

    // A whole number outside 0 to 63 is pulled to the nearer limit when the field loses the focus.
    // A text that is no whole number stays as it is, and value() then reports the minimum: "1.5"
    // remains visible and reads as 0.
    void spinLeavingClamps_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("value");
        QTest::newRow("above") << "99"
                               << "63" << 63;
        QTest::newRow("below") << "-5"
                               << "0" << 0;
        QTest::newRow("inside") << "17"
                                << "17" << 17;
        QTest::newRow("not a number") << "1.5"
                                      << "1.5" << 0;
    }

    void spinLeavingClamps() {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, value);
        QWidget form;
        auto *spin = new SpinField(0, 63, &form);
        auto *other = new QLineEdit(&form);
        other->move(0, 40);
        form.show();
        // Focus events are delivered in an active window; without this wait the field might never
        // notice that it is being left.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        spin->setFocus();
        spin->setText(typed);
        // Moving the focus to the second field is what triggers the clamping.
        other->setFocus();
        QCOMPARE(spin->text(), after);
        QCOMPARE(spin->value(), value);
    }
};

QTEST_MAIN(tst_HexText)
#include "tst_HexText.moc"
