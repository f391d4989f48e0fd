#include "BuildSettings.h"
#include "ui/ApplicationSetup.h"
#include "ui/untFrmMain.h"

#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {
// True when the command line asks only for the options or the version. Printing them needs no display, so such
// a run starts on the offscreen platform: it then works over a remote shell and at build time.
bool AsksOnlyToPrint(int argc, char *argv[]) {
    constexpr std::string_view printing[] = {"-?", "-h", "--help", "--help-all", "-v", "--version"};
    return std::any_of(argv + 1, argv + argc, [&](const char *argument) {
        return std::ranges::find(printing, argument) != std::end(printing);
    });
}

// Runs before SetUpApplication, which renames the application to the window's title: --version then names
// the program.
PortBindings ParsePortBindings(const QApplication &app) {
    QApplication::setApplicationVersion(QString::fromLatin1(BuildSettings::Version));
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

// On X11 and Wayland systems a window needs a display server to talk to, or a platform chosen by hand
// (QT_QPA_PLATFORM or -platform, such as offscreen); without either, Qt aborts when the application starts.
bool DisplayAvailable(int argc, char *argv[]) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char *value = std::getenv(variable); value != nullptr && *value != '\0')
            return true;
    return std::any_of(argv + 1, argv + argc, [](const char *argument) {
        return std::strcmp(argument, "-platform") == 0 || std::strcmp(argument, "--platform") == 0;
    });
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#endif
}

int ExitForMissingDisplay() {
    std::fputs("quorvan-host: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
               "set); run it from a desktop session, or under a virtual display: xvfb-run -a quorvan-host\n",
               stderr);
    return EXIT_FAILURE;
}
} // namespace

int main(int argc, char *argv[]) {
    if (AsksOnlyToPrint(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!DisplayAvailable(argc, argv))
        return ExitForMissingDisplay();
    QApplication app(argc, argv);
    const PortBindings ports = ParsePortBindings(app);
    SetUpApplication();

    TFrmMain FrmMain(ports);
    FrmMain.show();
    return QApplication::exec();
}
