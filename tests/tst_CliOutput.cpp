// What quorvan-cli writes, under faults: a dump on a full disk, a link, FIFO or device at the output path,
// standard output that cannot be written, and --json output of dumps to standard output.
#include "CliSupport.h"
#include "PtyBoard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
const QString Uid = QStringLiteral("78563412000104E0");
const QString Key = QStringLiteral("5C1E8A3B72D4");
constexpr int OutputFailure = 6;
constexpr int BadInput = 2;

QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

// A tmpfs of a few pages, mounted for the length of a test; needs root.
class SmallDisk {
public:
    static constexpr const char *Size = "size=64k";

    SmallDisk() {
        QProcess mount; // quiet: when it cannot mount, the skip says why
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QLatin1String(Size), QStringLiteral("tmpfs"), folder.path()});
        mounted = mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~SmallDisk() {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {folder.path()});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool Mounted() const { return mounted; }
    QString FilePath(const QString &name) const { return folder.filePath(name); }
    QStringList Names() const {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Takes every free byte with a file of its own; false when it could not.
    bool Fill() const {
        QFile filler(FilePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray page(4096, 'x');
        while (filler.write(page) == page.size()) {
        }
        return filler.error() == QFileDevice::ResourceError; // the disk is full
    }

private:
    QTemporaryDir folder;
    bool mounted = false;
};

// What is at the path, a link not followed.
QString Kind(const QString &path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("nothing");
    switch (status.st_mode & S_IFMT) {
    case S_IFLNK:
        return QStringLiteral("link");
    case S_IFIFO:
        return QStringLiteral("FIFO");
    case S_IFCHR:
        return QStringLiteral("device");
    case S_IFREG:
        return QStringLiteral("file");
    default:
        return QStringLiteral("other");
    }
}

// A device node of the test's own that acts as /dev/full, so that a fault replaces it and not the system's.
// Needs root and a file system that allows device nodes.
bool MakeFullDevice(const QString &path) {
    constexpr unsigned FullMajor = 1;
    constexpr unsigned FullMinor = 7;
    const QByteArray name = QFile::encodeName(path);
    if (::mknod(name.constData(), S_IFCHR | 0600, makedev(FullMajor, FullMinor)) != 0)
        return false;
    QFile device(path);
    return device.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && device.write("x", 1) == -1 &&
           device.error() == QFileDevice::ResourceError;
}

// A dump as a file or a line of output holds: the tag's or the card's, whole.
void VerifyDump(const QJsonObject &dump) {
    QCOMPARE(dump.value(QStringLiteral("blocks")).toArray().size(), 64);
    QVERIFY(dump.value(QStringLiteral("uid")).toString() == Uid ||
            dump.value(QStringLiteral("serial")).toString() == QLatin1String("9C5B3E71"));
}
} // namespace

class tst_CliOutput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dumpOnFullDiskKeepsOldFile_data();
    void dumpOnFullDiskKeepsOldFile();
    void linkFifoOrDeviceAtOutputPath_data();
    void linkFifoOrDeviceAtOutputPath();
    void fullStandardOutputIsAnError_data();
    void fullStandardOutputIsAnError();
    void jsonBatchWithDumpsIsOneValueALine();

private:
    QStringList OnBoard(const QString &arguments) const {
        return QStringList{QStringLiteral("--port"), board.path()} + arguments.split(u' ', Qt::SkipEmptyParts);
    }

    PtyBoard board;
};

void tst_CliOutput::initTestCase() {
    QVERIFY2(board.start(), qPrintable(board.errorString()));
}

void tst_CliOutput::dumpOnFullDiskKeepsOldFile_data() {
    QTest::addColumn<QString>("arguments"); // %1: the output path
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("old"); // the file there before, or nothing
    QTest::newRow("tag dump over an old one") << "dump --force -o %1"
                                              << "keep.json" << QByteArray("{\"old\": 1}\n");
    QTest::newRow("tag dump to a new name") << "dump -o %1"
                                            << "new.json" << QByteArray();
    QTest::newRow("raw tag dump over an old one") << "dump --force -o %1"
                                                  << "keep.bin" << QByteArray(256, '\x5A');
    QTest::newRow("card dump to a new name") << "card-dump --key " + Key + " -o %1"
                                             << "card.json" << QByteArray();
}

// The dump fails with the reason; whatever was at the name is there byte for byte, and nothing else is left.
void tst_CliOutput::dumpOnFullDiskKeepsOldFile() {
    QFETCH(QString, arguments);
    QFETCH(QString, name);
    QFETCH(QByteArray, old);
    const SmallDisk disk;
    if (!disk.Mounted())
        QSKIP("Cannot mount a tmpfs here (needs root)");
    const QString path = disk.FilePath(name);
    if (!old.isEmpty())
        QVERIFY(WriteFile(path, old));
    QVERIFY(disk.Fill());
    const QStringList before = disk.Names();

    const CliRun run = RunCli(OnBoard(arguments.arg(path)));
    QCOMPARE(run.exitCode, OutputFailure);
    QVERIFY2(run.err.contains(QStringLiteral("Cannot write %1: No space left on device").arg(path)),
             qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(disk.Names(), before);
    QCOMPARE(ReadFile(path), old);
}

void tst_CliOutput::linkFifoOrDeviceAtOutputPath_data() {
    QTest::addColumn<QString>("planted"); // what is at the output path
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // part of standard error
    QTest::addColumn<QString>("after");   // what is at the output path afterwards
    const QString refusedLink = QStringLiteral("is a symbolic link; give --force");
    QTest::newRow("dangling link") << "dangling link" << false << BadInput << refusedLink << "link";
    QTest::newRow("link to a file") << "link to a file" << false << BadInput << refusedLink << "link";
    QTest::newRow("FIFO") << "FIFO" << false << BadInput << "is a device or FIFO; give --force"
                          << "FIFO";
    QTest::newRow("dangling link, forced") << "dangling link" << true << 0 << ""
                                           << "file";
    QTest::newRow("link to a file, forced") << "link to a file" << true << 0 << ""
                                            << "file";
    QTest::newRow("link to a FIFO, forced")
        << "link to a FIFO" << true << BadInput << "is a symbolic link to something other than a file"
        << "link";
    QTest::newRow("link to the program's standard output, a file, forced")
        << "link to standard output" << true << BadInput << "give - for standard output"
        << "link";
    QTest::newRow("FIFO, forced") << "FIFO" << true << 0 << ""
                                  << "FIFO";
    QTest::newRow("full device, forced") << "full device" << true << OutputFailure << "No space left on device"
                                         << "device";
}

// A link is replaced itself or left alone, never written through; a FIFO or device takes the dump as a stream
// and stays what it was.
void tst_CliOutput::linkFifoOrDeviceAtOutputPath() {
    QFETCH(QString, planted);
    QFETCH(bool, force);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, after);
    const QTemporaryDir shared;
    const QString path = shared.filePath(QStringLiteral("tag-%1.json").arg(Uid));
    // A link to standard output, as /dev/stdout is, while standard output is a file.
    const bool toStandardOutput = planted == QLatin1String("link to standard output");
    const QString pointedTo =
        toStandardOutput ? QStringLiteral("/proc/self/fd/1") : shared.filePath(QStringLiteral("elsewhere"));
    const QByteArray kept("another user's file\n");
    if (planted == QLatin1String("full device") && !MakeFullDevice(path))
        QSKIP("Cannot make a device node here (needs root)");
    if (planted == QLatin1String("FIFO"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (planted == QLatin1String("link to a FIFO"))
        QCOMPARE(::mkfifo(QFile::encodeName(pointedTo).constData(), 0600), 0);
    if (planted == QLatin1String("link to a file"))
        QVERIFY(WriteFile(pointedTo, kept));
    if (planted.startsWith(QLatin1String("link")) || planted == QLatin1String("dangling link"))
        QVERIFY(QFile::link(pointedTo, path));
    const QString pointedToBefore = Kind(pointedTo);

    QProcess reader; // a FIFO's reader must be there for the writer to get through
    if (planted == QLatin1String("FIFO") && force) {
        reader.start(QStringLiteral("cat"), {path});
        QVERIFY(reader.waitForStarted());
    }
    // Without -o the dump goes to its default name, tag-<UID>.json, in the current folder.
    QProcess cli;
    cli.setWorkingDirectory(shared.path());
    if (toStandardOutput)
        cli.setStandardOutputFile(shared.filePath(QStringLiteral("standard-output")));
    StartCli(cli, OnBoard(force ? QStringLiteral("dump --force") : QStringLiteral("dump")));
    const CliRun run = Finished(cli);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);

    QCOMPARE(Kind(path), after);
    QCOMPARE(Kind(pointedTo), pointedToBefore);
    if (pointedToBefore == QLatin1String("file"))
        QCOMPARE(ReadFile(pointedTo), kept);
    if (after == QLatin1String("link"))
        QCOMPARE(QFileInfo(path).symLinkTarget(), pointedTo);
    if (after == QLatin1String("file"))
        VerifyDump(QJsonDocument::fromJson(ReadFile(path)).object());
    if (reader.state() != QProcess::NotRunning) {
        QVERIFY(reader.waitForFinished());
        VerifyDump(QJsonDocument::fromJson(reader.readAllStandardOutput()).object());
    }
}

void tst_CliOutput::fullStandardOutputIsAnError_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("standardOutput"); // /dev/full or closed
    QTest::addColumn<QString>("message");
    const QString full = QStringLiteral("/dev/full");
    const QString fullMessage = QStringLiteral("Cannot write to standard output: No space left on device");
    QTest::newRow("serial") << "serial" << QByteArray() << full << fullMessage;
    QTest::newRow("json read of 64 blocks") << "--json read 0 64" << QByteArray() << full << fullMessage;
    QTest::newRow("dump to -") << "dump -o -" << QByteArray() << full << fullMessage;
    QTest::newRow("json dump to -") << "--json dump -o -" << QByteArray() << full << fullMessage;
    QTest::newRow("json failure") << "--json read 99" << QByteArray() << full << fullMessage;
    QTest::newRow("help") << "--help" << QByteArray() << full << fullMessage;
    QTest::newRow("version") << "--version" << QByteArray() << full << fullMessage;
    QTest::newRow("batch ends at the first failed write")
        << "batch --keep-going" << QByteArray("serial\nread 0\nserial\n") << full << fullMessage;
    // Closed, its number would go to the next file opened: the serial port or the event loop's own.
    QTest::newRow("closed standard output") << "serial" << QByteArray() << "closed"
                                            << "Cannot write to standard output: Bad file descriptor";
}

// Standard output that cannot be written is an error: said once on standard error, exit code 6.
void tst_CliOutput::fullStandardOutputIsAnError() {
    QFETCH(QString, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, standardOutput);
    QFETCH(QString, message);
    QProcess cli;
    if (standardOutput == QLatin1String("closed")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QUORVAN_PORT"));
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral("sh"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"), CliExecutable()} +
                      OnBoard(arguments));
    } else {
        cli.setStandardOutputFile(standardOutput);
        StartCli(cli, OnBoard(arguments));
    }
    cli.write(input);
    cli.closeWriteChannel();
    const CliRun run = Finished(cli);
    QCOMPARE(run.err.count(message), 1);
    QCOMPARE(run.exitCode, OutputFailure);
}

// With --json each line of a batch is one JSON value, dumps to - included; in text a dump to - is a line of its own.
void tst_CliOutput::jsonBatchWithDumpsIsOneValueALine() {
    const QByteArray script =
        "dump -o -\nserial\ncard-dump --key " + Key.toLatin1() + " -o -\nread 999\ndump -o -\nread 0 2\n";
    const CliRun json = RunCli(OnBoard(QStringLiteral("--json batch --keep-going")), script);
    QCOMPARE(json.exitCode, BadInput);
    const QStringList lines = json.out.split(u'\n');
    QCOMPARE(lines.size(), 7); // six results, then the end of the last line
    QCOMPARE(lines.last(), QString());
    const QList<bool> okays{true, true, true, false, true, true};
    for (int i = 0; i < okays.size(); ++i) {
        QJsonParseError error{};
        const QJsonDocument value = QJsonDocument::fromJson(lines[i].toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(lines[i]));
        QCOMPARE(value.object().value(QStringLiteral("ok")).toBool(), okays[i]);
    }
    for (const int dumpLine : {0, 2, 4})
        VerifyDump(QJsonDocument::fromJson(lines[dumpLine].toUtf8()).object().value(QStringLiteral("dump")).toObject());

    const CliRun text = RunCli(OnBoard(QStringLiteral("batch")), "dump -o -\nserial\n");
    QCOMPARE(text.exitCode, 0);
    const QStringList textLines = text.out.split(u'\n');
    QCOMPARE(textLines.size(), 3);
    VerifyDump(QJsonDocument::fromJson(textLines[0].toUtf8()).object());
    QCOMPARE(textLines[1], Uid);
}

QTEST_GUILESS_MAIN(tst_CliOutput)
#include "tst_CliOutput.moc"
