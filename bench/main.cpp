// quorvan-bench: measures the tool's codec, round trip, idle load and start-up beside their floors and a
// peer program, and prints one Markdown table. Runs offscreen; takes about two minutes.
#include "ResultTable.h"
#include "ui/ApplicationSetup.h"

#include <QApplication>

#include <iostream>

namespace {
void Announce(const char *what) {
    std::cerr << "quorvan-bench: " << what << std::endl;
}
} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUpApplication();
    try {
        BenchResults results;
        Announce("codec throughput");
        results.codec = MeasureCodec();
        Announce("round trip against the virtual board");
        results.roundTrip = MeasureRoundTrip();
        Announce("start-up beside cutecom");
        results.startup = MeasureStartup();
        Announce("idle window, connected and not (60 s)");
        results.idle = MeasureIdle();
        PrintTable(results, std::cout);
    } catch (const std::exception &error) {
        std::cerr << "quorvan-bench: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
