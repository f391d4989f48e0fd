#include "BuildSettings.h"
#include "ui/ApplicationSetup.h"
#include "ui/untFrmMain.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {
PortBindings ParsePortBindings(const QApplication &app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Host tool for the Quorvan-1 RFID reader development board."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption com1(QStringLiteral("com1"), QStringLiteral("Serial device used for port COM1."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption com2(QStringLiteral("com2"), QStringLiteral("Serial device used for port COM2."),
                                  QStringLiteral("PATH"));
    parser.addOption(com1);
    parser.addOption(com2);
    parser.process(app);

    PortBindings ports = PortBindings::Defaults();
    if (parser.isSet(com1))
        ports.com1 = parser.value(com1);
    if (parser.isSet(com2))
        ports.com2 = parser.value(com2);
    return ports;
}
} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Options first, so that --version names the program rather than the window's title.
    QApplication::setApplicationVersion(QString::fromLatin1(BuildSettings::Version));
    const PortBindings ports = ParsePortBindings(app);
    SetUpApplication();

    TFrmMain FrmMain(ports);
    FrmMain.show();
    return QApplication::exec();
}
