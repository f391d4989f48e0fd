// The station's engine as a window drives it, without the CLI: the events it tells of a tag as it is programmed, in
// their order, and the summary.
#include "ControlledBoard.h"

#include "operations/HexText.h"
#include "operations/ProgrammingStation.h"
#include "operations/Session.h"
#include "operations/TagAccess.h"
#include "operations/TagProgrammer.h"

#include <QtTest>

namespace {
const QString Uid = QStringLiteral("E0040100000000FF");
constexpr std::size_t SerialBlock = 1;

// Each event as a line: what it is, and what it names.
QString Line(const StationEvent &event) {
    using namespace StationEvents;
    if (const auto *found = std::get_if<Found>(&event))
        return QStringLiteral("found %1 %2").arg(found->uid, found->serial);
    if (const auto *written = std::get_if<Written>(&event))
        return QStringLiteral("written %1").arg(written->block);
    if (const auto *verified = std::get_if<Verified>(&event))
        return QStringLiteral("verified %1").arg(verified->block);
    if (const auto *finished = std::get_if<Finished>(&event))
        return QStringLiteral("%1 %2 %3")
            .arg(finished->record.ok ? QStringLiteral("ok") : QStringLiteral("failed"), finished->record.uid,
                 finished->record.serial);
    return QStringLiteral("other");
}
} // namespace

class tst_StationEngine : public QObject {
    Q_OBJECT
private slots:
    void aTagIsFoundWrittenVerifiedAndToldOk();
};

// A tag's blocks are each told written, then verified, after the tag was found with its serial number and before it
// is told OK; the run ends with the count reached.
void tst_StationEngine::aTagIsFoundWrittenVerifiedAndToldOk() {
    ControlledBoard board;
    board.Put(Uid);
    BoardLink link(PortBindings{board.Path(), {}});
    Session session(link, Session::Timing{5000, 500}, [&link] { link.OpenPort(1, QStringLiteral("19200")); });
    const Tag15693::Uid uid = *ExactBytes<Tag15693::UidSize>(*BytesFromHex(Uid.toStdString()));
    const std::size_t blocks = TagAccess::ReadInfo(session, uid).BlockCount();
    TagDump dump;
    dump.blocks.assign(blocks, std::vector<std::uint8_t>(Tag15693::BlockSize, 0x5A));

    StationSettings settings;
    settings.programmer = std::make_unique<TagProgrammer>(dump, QStringLiteral("template"));
    settings.serials.emplace(SerialBlock, 7, 1, SerialNumbers::Format::Hex);
    settings.count = 1;
    settings.interval = std::chrono::milliseconds(20);
    QStringList lines;
    ProgrammingStation station(std::move(settings), {QStringLiteral("reader")},
                               [&lines](const StationEvent &event) { lines << Line(event); });
    station.RunReader(QStringLiteral("reader"), session);

    QCOMPARE(lines.first(), QStringLiteral("found %1 00000007").arg(Uid));
    QCOMPARE(lines.last(), QStringLiteral("ok %1 00000007").arg(Uid));
    QStringList written;
    for (std::size_t block = 0; block < blocks; ++block) {
        written << QStringLiteral("written %1").arg(block);
        const qsizetype verified = lines.indexOf(QStringLiteral("verified %1").arg(block));
        QVERIFY2(verified > lines.indexOf(written.last()), qPrintable(lines.join(u'|')));
    }
    QCOMPARE(lines.filter(QStringLiteral("written ")), written);
    QCOMPARE(lines.size(), 2 + 2 * static_cast<qsizetype>(blocks));

    const StationSummary summary = station.Summary(std::nullopt);
    QCOMPARE(summary.total.succeeded, 1);
    QCOMPARE(summary.code, ExitCode::Success);
    QCOMPARE(HexText(TagAccess::ReadBlocks(session, uid, SerialBlock, 1).front()), QStringLiteral("00000007"));
}

QTEST_GUILESS_MAIN(tst_StationEngine)
#include "tst_StationEngine.moc"
