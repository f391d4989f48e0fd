// quorvan-bench [PART ...]: measures the tool's codec, round trip, idle load and start-up, and the command-line
// companion's batch, serial, paced dump, programming station and field watch, beside their floors and peer
// programs, and prints one Markdown table. PART (codec, roundtrip, batch, serial, dump, network, program, watch,
// startup, idle) limits the run to those parts; without one, all run. Runs offscreen; the whole run takes about two
// minutes.
#include "ResultTable.h"
#include "ui/ApplicationSetup.h"

#include <QApplication>

#include <iostream>

namespace {
void Announce(const char *what) {
    std::cerr << "quorvan-bench: " << what << std::endl;
}

// Runs the part when it was asked for, or when no part was named.
template <typename Figures, typename Measure>
void RunPart(const QStringList &parts, const char *name, const char *what, std::optional<Figures> &figures,
             Measure measure) {
    if (!parts.isEmpty() && !parts.contains(QLatin1String(name)))
        return;
    Announce(what);
    figures = measure();
}
} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUpApplication();
    const QStringList parts = QApplication::arguments().mid(1);
    const QStringList known{QStringLiteral("codec"),   QStringLiteral("roundtrip"), QStringLiteral("batch"),
                            QStringLiteral("serial"),  QStringLiteral("dump"),      QStringLiteral("network"),
                            QStringLiteral("program"), QStringLiteral("watch"),     QStringLiteral("startup"),
                            QStringLiteral("idle")};
    for (const QString &part : parts)
        if (!known.contains(part)) {
            std::cerr << "quorvan-bench: unknown part '" << part.toStdString() << "'; the parts are "
                      << known.join(QStringLiteral(", ")).toStdString() << '\n';
            return 2;
        }
    try {
        BenchResults results;
        RunPart(parts, "codec", "codec throughput", results.codec, MeasureCodec);
        RunPart(parts, "roundtrip", "round trip against the virtual board", results.roundTrip, MeasureRoundTrip);
        RunPart(parts, "batch", "quorvan-cli batch beside the raw loop", results.batch, MeasureBatch);
        RunPart(parts, "serial", "quorvan-cli serial beside a pySerial script", results.serial, MeasureSerial);
        RunPart(parts, "dump", "quorvan-cli dump beside the wire time, paced board", results.pacedDump,
                MeasurePacedDump);
        RunPart(parts, "network", "quorvan-cli dump through ser2net beside the local dump, paced board",
                results.networkDump, MeasureNetworkDump);
        RunPart(parts, "program", "quorvan-cli program beside the wire time, paced board", results.program,
                MeasureProgram);
        RunPart(parts, "program", "quorvan-cli program with four readers beside one, paced boards", results.stationRate,
                MeasureStationRate);
        RunPart(parts, "program", "quorvan-cli program --ndef-uri on blank tags beside the least traffic, paced board",
                results.ndefProgram, MeasureNdefProgram);
        RunPart(parts, "network", "quorvan-cli program --ndef-uri with eight readers, four behind ser2net, beside one",
                results.ndefStationRate, MeasureNdefStationRate);
        RunPart(parts, "watch", "quorvan-cli watch beside the poll interval, paced board", results.watch, MeasureWatch);
        RunPart(parts, "startup", "start-up beside a bare window and cutecom", results.startup, MeasureStartup);
        RunPart(parts, "idle", "idle window, connected and not (60 s)", results.idle, MeasureIdle);
        PrintTable(results, std::cout);
    } catch (const std::exception &error) {
        std::cerr << "quorvan-bench: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
