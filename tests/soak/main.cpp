// Soak run: many card operations through the window against a board whose line misbehaves, counting
// every reply. Prints a report; exits non-zero when a reply was lost or handled twice.
#include "NoisyBoard.h"
#include "ui/ApplicationSetup.h"
#include "ui/MessageBoxes.h"
#include "ui/SpinField.h"
#include "ui/untFrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextStream>

#include <cstdio>

namespace {
// Operations run before memory is first measured, so that what the window allocates once is not
// counted as growth.
constexpr int WarmUpOperations = 100;
constexpr int ReplyTimeoutMs = 5000;
constexpr int StragglerWaitMs = 300;
const QString TagUid = QStringLiteral("78563412000104E0");

// Takes the resident size from a line such as "VmRSS:   51200 kB": the label's six characters are
// cut off, the blanks trimmed, and the first word, 51200, is the result. Gives -1 when the file
// cannot be opened or has no such line.
long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

struct Counts {
    int sent = 0;
    int handled = 0;
    int lost = 0;
    int duplicates = 0;
    int misrouted = 0;
};

// Drives the window: one operation at a time, each waiting for its reply.
class Operator {
public:
    // The lambda holds this while the connection lives as long as the window, so the operator must
    // exist whenever the window can still emit ReplyHandled.
    Operator(TFrmMain &window, quint32 seed) : w(window), random(seed) {
        QObject::connect(&w, &TFrmMain::ReplyHandled, &w, [this](quint8 cmd, quint8) { OnReply(cmd); });
        w.ShowCardPage(); // the card page's operations are mixed in
    }

    void RunOne() {
        awaited = Start();
        repliesForCurrent = 0;
        ++counts.sent;
        const QDeadlineTimer deadline(ReplyTimeoutMs);
        // The board lives in this same thread, so these calls do both halves of the work: they let
        // it read the request and write its reply, and let the window handle that reply. Blocking
        // here instead would lose every operation.
        while (repliesForCurrent == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (repliesForCurrent == 0)
            ++counts.lost;
    }

    // A second reply to the last operation has no later operation in whose waiting time it could
    // be noticed, so the run listens a little longer before it counts.
    void WaitForStragglers() {
        const QDeadlineTimer deadline(StragglerWaitMs);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    Counts counts;

private:
    // Only the first reply to an operation is compared with the awaited code; each further one is
    // a duplicate whatever its code. A reply that comes after its operation timed out is taken for
    // the next operation's, and shows as misrouted if the codes differ.
    void OnReply(quint8 cmd) {
        ++counts.handled;
        if (++repliesForCurrent > 1)
            ++counts.duplicates;
        else if (cmd != awaited)
            ++counts.misrouted;
    }

    // Fills the fields of one randomly chosen operation, presses its button and returns the reply's code.
    quint8 Start() {
        const int block = static_cast<int>(random.bounded(63));
        switch (random.bounded(6)) {
        case 0:
            // btnFind asks for the tag's or the card's serial number depending on the page in
            // front, so the page is set first to make A4 the code to expect.
            w.PageControl1->setCurrentWidget(w.TabSheet2);
            w.btnFind->click();
            return 0xA4;
        case 1:
            w.edtUID1->setText(TagUid);
            w.seStart->setValue(block);
            // Keeps the run inside the tag's 64 blocks: from block 62 the count is 1 or 2, ending
            // at 63 at most, and from block 0 it is 1 to 62.
            w.seNumber->setValue(1 + static_cast<int>(random.bounded(std::min(62, 64 - block))));
            w.Button1->click();
            return 0xA5;
        case 2:
            w.edtUID2->setText(TagUid);
            w.seWriteStart->setValue(block);
            w.edtWrite15693->setText(QString::number(random.generate(), 16).toUpper().left(8));
            w.Button2->click();
            return 0xA6;
        case 3:
            w.edtUID3->setText(TagUid);
            w.Button3->click();
            return 0xA7;
        case 4:
            SelectCardBlock();
            w.btnRead->click();
            return 0xA2;
        default:
            SelectCardBlock();
            BlockField()->setText(QString::number(random.generate64(), 16).toUpper());
            w.btnWrite->click();
            return 0xA3;
        }
    }

    // Follows the block chosen in cbIndex, whose field is the one btnWrite sends, so
    // SelectCardBlock must come first.
    QLineEdit *BlockField() const {
        QLineEdit *const blocks[] = {w.edtData0, w.edtData1, w.edtData2, w.edtData3};
        return blocks[w.cbIndex->currentIndex()];
    }

    void SelectCardBlock() {
        w.cbDistrict->setCurrentIndex(static_cast<int>(random.bounded(16)));
        // Index 1 or 2 avoids block 0 of sector 0, which the board refuses to write, and the
        // trailers, where random data would replace the keys.
        w.cbIndex->setCurrentIndex(1 + static_cast<int>(random.bounded(2))); // data blocks
        (random.bounded(2) ? w.rbPwdA : w.rbPwdB)->setChecked(true);
    }

    TFrmMain &w;
    QRandomGenerator random;
    quint8 awaited = 0;
    int repliesForCurrent = 0;
};
} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    SetUpApplication();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Soak run of the window against a misbehaving virtual board."));
    parser.addHelpOption();
    const QCommandLineOption operations(QStringLiteral("operations"), QStringLiteral("Operations to run."),
                                        QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("N"),
                                  QStringLiteral("20261215"));
    parser.addOption(operations);
    parser.addOption(seed);
    parser.process(app);
    const int total = parser.value(operations).toInt();
    const quint32 seedValue = parser.value(seed).toUInt();

    int errorReports = 0;
    // Message boxes are printed and counted instead of shown, so none can hold up the run waiting
    // for a user.
    SetMessagePresenter([&](const MessageBoxRequest &box) {
        ++errorReports;
        std::fprintf(stderr, "message box: %s\n", qPrintable(box.text));
    });

    // Declared before the window, which needs its path, and so destroyed after it.
    NoisyBoard board(seedValue, {});
    TFrmMain window(PortBindings{board.Path(), {}});
    window.btnConnect->click();
    const QDeadlineTimer connectDeadline(ReplyTimeoutMs);
    while (!window.Connected() && !connectDeadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!window.Connected()) {
        std::fprintf(stderr, "the board did not accept the connection\n");
        return 1;
    }

    // A seed of its own keeps the operator's choices from repeating the board's sequence of draws.
    Operator op(window, seedValue + 1);
    long residentStart = 0;
    for (int i = 0; i < total; ++i) {
        // Half of a short run serves as warm-up: 10000 operations measure after 100, 50 operations
        // after 25.
        if (i == std::min(WarmUpOperations, total / 2))
            residentStart = ResidentKiB();
        op.RunOne();
    }
    op.WaitForStragglers();
    const long residentEnd = ResidentKiB();

    const Counts &c = op.counts;
    QTextStream out(stdout);
    out << "operations sent:        " << c.sent << "\n"
        << "replies handled:        " << c.handled << "\n"
        << "replies lost:           " << c.lost << "\n"
        << "replies duplicated:     " << c.duplicates << "\n"
        << "replies misrouted:      " << c.misrouted << "\n"
        << "error reports:          " << errorReports << "\n"
        << "faults mixed in:        " << board.CorruptedReplies() << " damaged, " << board.NoiseBursts()
        << " noise bursts, " << board.SplitReplies() << " split\n"
        << "resident memory (KiB):  " << residentStart << " after warm-up, " << residentEnd << " at end, growth "
        << residentEnd - residentStart << "\n";
    // Faults mixed in do not fail the run, but a damaged reply must still be handled exactly once.
    return c.lost == 0 && c.duplicates == 0 && c.misrouted == 0 && errorReports == 0 ? 0 : 1;
}
