#include "SerialBench.h"

#include "BoardStart.h"
#include "ProgramRun.h"
#include "RawBlockReads.h"
#include "Statistics.h"
#include "ui/HexText.h"

#include "BuildSettings.h"

#include <QFile>

#include <stdexcept>
#include <utility>

namespace {
constexpr int Runs = 7;
// Debian's interpreter, for which python3-serial is installed; a python3 found earlier on the path, such
// as one of pyenv's, may lack the module.
const QString Python = QStringLiteral("/usr/bin/python3");

class SerialRunner {
public:
    explicit SerialRunner(const QString &devicePath)
        : cliArguments{QStringLiteral("-p"), devicePath, QStringLiteral("serial")},
          scriptArguments{QStringLiteral(QUORVAN_PYSERIAL_SCRIPT), devicePath,
                          QString::fromLatin1(BuildSettings::ConnectTag)},
          identifier(HexRender(RawBlockReads::TagUid()).toLatin1()) {
        if (!QFile::exists(Python))
            throw std::runtime_error("Debian's python3 is not installed (scripts/bench installs python3-serial)");
    }

    // The times of one run of each; throws unless both printed the virtual board's tag identifier.
    std::pair<double, double> Seconds() const {
        const ProgramRun cli = RunProgram(QStringLiteral(QUORVAN_CLI_EXECUTABLE), cliArguments);
        const ProgramRun script = RunProgram(Python, scriptArguments);
        if (cli.output.trimmed() != identifier || script.output.trimmed() != identifier)
            throw std::runtime_error("quorvan-cli serial printed '" + cli.output.trimmed().toStdString() +
                                     "' and the pySerial script '" + script.output.trimmed().toStdString() +
                                     "' for the tag " + identifier.toStdString());
        return {cli.seconds, script.seconds};
    }

private:
    QStringList cliArguments;
    QStringList scriptArguments;
    QByteArray identifier;
};
} // namespace

SerialFigures MeasureSerial() {
    PtyBoard board;
    StartBoard(board);
    const SerialRunner runner(board.path());
    runner.Seconds(); // warms the caches: the programs, Qt's libraries, Python's modules

    std::vector<double> cli;
    std::vector<double> script;
    for (int run = 0; run < Runs; ++run) {
        const auto [cliSeconds, scriptSeconds] = runner.Seconds();
        cli.push_back(cliSeconds);
        script.push_back(scriptSeconds);
    }
    return {Runs, Median(cli), Median(script)};
}
