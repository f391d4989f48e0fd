#include "ui/ApplicationSetup.h"
#include "ui/untFrmMain.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
PortBindings ParsePortBindings(const QCoreApplication &app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Host tool for the Quorvan-1 RFID reader development board."));
    parser.addHelpOption();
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
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#endif
}

// Still answers --help and reports bad options, which need no display, then says what is missing.
int ExitForMissingDisplay(int argc, char *argv[]) {
    const QCoreApplication app(argc, argv);
    ParsePortBindings(app);
    std::fputs("quorvan-host: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
               "set); run it from a desktop session, or under a virtual display: xvfb-run -a quorvan-host\n",
               stderr);
    return EXIT_FAILURE;
}
} // namespace

int main(int argc, char *argv[]) {
    if (!DisplayAvailable(argc, argv))
        return ExitForMissingDisplay(argc, argv);
    QApplication app(argc, argv);
    SetUpApplication();
    const PortBindings ports = ParsePortBindings(app);

    TFrmMain FrmMain(ports);
    FrmMain.show();
    return QApplication::exec();
}
