// The window's English face: with the English translation installed, no text the operator can see is left in
// Chinese, and the translation file is current with the sources and finished.
#include "MessageRecorder.h"
#include "ndef/NdefError.h"
#include "ui/ApplicationSetup.h"
#include "ui/NdefProblemTexts.h"
#include "ui/StatusTexts.h"
#include "ui/Translation.h"
#include "ui/untFrmMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {
bool HasChinese(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) || (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
    });
}

// Every text an operator sees on a widget of its own kind.
QStringList TextsOf(const QWidget *widget) {
    QStringList texts{widget->toolTip()};
    if (widget->isWindow())
        texts << widget->windowTitle();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        texts << label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        texts << button->text();
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        texts << box->title();
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        texts << field->text() << field->placeholderText();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    if (const auto *tabs = qobject_cast<const QTabWidget *>(widget))
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    texts.removeAll(QString());
    return texts;
}

// The texts of the window, its splash, its status line and its message boxes.
QStringList EveryWindowText() {
    MessageRecorder boxes;
    TFrmMain window(PortBindings{QStringLiteral("/nonexistent/tty"), QStringLiteral("/nonexistent/tty")});
    window.ShowCardPage();
    window.btnFind->click();    // not connected: the connection guard's notice
    window.btnConnect->click(); // no such device: the error report
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        texts << TextsOf(top);
        for (const QWidget *widget : top->findChildren<QWidget *>())
            texts << TextsOf(widget);
    }
    // The splash closes, so that the next window shows one of its own.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != &window)
            top->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const MessageBoxRequest &box : boxes.shown)
        texts << box.caption << box.text;
    for (const char *status : {StatusText::NotConnected, StatusText::Connected, StatusText::ConnectFailed,
                               StatusText::Reading, StatusText::Writing, StatusText::ReadOk, StatusText::ReadFailed,
                               StatusText::WriteOk, StatusText::WriteFailed})
        texts << StatusText::Translated(status);
    return texts;
}

QStringList Chinese(const QStringList &texts) {
    QStringList chinese;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(chinese), HasChinese);
    return chinese;
}
} // namespace

class tst_Translation : public QObject {
    Q_OBJECT
private slots:
    // Without a translation the walk finds the Chinese texts, so that its finding none below means something.
    void chineseByDefault() {
        SetUpApplication();
        const QStringList chinese = Chinese(EveryWindowText());
        QVERIFY2(chinese.size() >= 40, qPrintable(QString::number(chinese.size())));
        QVERIFY(chinese.contains(QStringLiteral("未连接到开发板！")));
        QVERIFY(chinese.contains(QStringLiteral("单击关闭")));
    }

    // The NDEF page's reports of malformed NDEF say each problem in Chinese unless translated.
    void ndefProblemsInChinese() {
        for (std::size_t kind = 0; kind < NdefProblemCount; ++kind) {
            const NdefError error(0, static_cast<NdefProblem>(kind), {"1", "2", "3"});
            QVERIFY2(HasChinese(NdefProblemShown(error)), error.what());
        }
    }

    void everyTextInEnglish() {
        QVERIFY(Translation::Install(Translation::English));
        SetUpApplication();
        const QStringList texts = EveryWindowText();
        QCOMPARE(Chinese(texts), QStringList());
        for (const char *english : {"Connect", "Not connected to the board!", "Notice", "Click to close",
                                    "Quorvan Series Host Demo", "ISO14443", "Key B"})
            QVERIFY2(texts.contains(QLatin1String(english)), english);
    }

    // In English, each problem reads as the NDEF layouts write it, which the command line prints.
    void ndefProblemsInEnglishAsTheLayoutsSayThem() {
        for (std::size_t kind = 0; kind < NdefProblemCount; ++kind) {
            const NdefError error(0, static_cast<NdefProblem>(kind), {"1", "2", "3"});
            QCOMPARE(NdefProblemShown(error), QString::fromStdString(error.problem));
        }
    }

    // lupdate run over the sources into a copy of the translation file adds what is new and marks what is gone:
    // the copy must then have no entry without an English text, nor one the sources no longer have.
    void translationFileCurrentAndFinished() {
#ifndef QUORVAN_LUPDATE
        QSKIP("lupdate is a program of the building machine; the native build checks the translation file");
#else
        QTemporaryDir scratch;
        const QString ts = scratch.filePath(QStringLiteral("quorvan_en.ts"));
        QVERIFY(QFile::copy(QStringLiteral(QUORVAN_TS_FILE), ts));
        QProcess lupdate;
        lupdate.start(QStringLiteral(QUORVAN_LUPDATE),
                      {QStringLiteral("-silent"), QStringLiteral(QUORVAN_SOURCE_DIR "/ui"),
                       QStringLiteral(QUORVAN_SOURCE_DIR "/flash"), QStringLiteral("-ts"), ts});
        QVERIFY(lupdate.waitForFinished());
        QCOMPARE(lupdate.exitCode(), 0);

        QFile file(ts);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int messages = 0;
        QStringList unfinished;
        QString source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
                ++messages;
            } else if (xml.name() == QLatin1String("translation")) {
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                if (!type.isEmpty() || xml.readElementText().isEmpty())
                    unfinished << source + u' ' + type;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(messages >= 40, qPrintable(QString::number(messages)));
        QCOMPARE(unfinished, QStringList());
#endif
    }
};

QTEST_MAIN(tst_Translation)
#include "tst_Translation.moc"
