/*
 * Turns the command line into the window's ports, language, optional pages and tracing, then runs
 * the event loop. The order of steps matters: the platform and the display are settled before
 * QApplication is constructed, the options are parsed once it exists, and the translation is
 * installed before the window builds its texts. An unknown language or a translation that cannot
 * be loaded ends the program with a message on standard error.
 */
#include "BuildSettings.h"
#include "link/PortAddress.h"
#include "link/TraceWriter.h"
#include "ui/ApplicationSetup.h"
#include "ui/DisplayCheck.h"
#include "ui/Translation.h"
#include "ui/untFrmMain.h"

#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {
// True when the command line asks only for the options or the version. Printing them needs no display, so such
// a run starts on the offscreen platform: it then works over a remote shell and at build time.
bool AsksOnlyToPrint(int argc, char *argv[]) {
    // Compares whole arguments by content, and one match anywhere is enough: "--trace -h" counts,
    // "--lang=en" does not.
    constexpr std::string_view printing[] = {"-?", "-h", "--help", "--help-all", "-v", "--version"};
    return std::any_of(argv + 1, argv + argc, [&](const char *argument) {
        return std::ranges::find(printing, argument) != std::end(printing);
    });
}

// What the command line asks of the window.
struct WindowOptions {
    PortBindings ports = PortBindings::Defaults();
    bool cardPage = false;
    bool ndefPage = false;
    QString language = Translation::Chinese;
    bool trace = false;
};

// Leaves through std::exit, so the callers' local objects, the QApplication among them, are not
// destroyed.
[[noreturn]] void ExitForUsage(const QString &message) {
    std::fprintf(stderr, "quorvan-host: %s\n", qPrintable(message));
    std::exit(EXIT_FAILURE);
}

// Runs before SetUpApplication, which renames the application to the window's title: --version then names
// the program.
WindowOptions ParseOptions(const QApplication &app) {
    QApplication::setApplicationVersion(QString::fromLatin1(BuildSettings::Version));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Host tool for the Quorvan-1 RFID reader development board."));
    parser.addHelpOption();
    parser.addVersionOption();
    const auto portOption = [](const QString &name, const QString &port) {
        // One arg call fills both markers, so a percent sign within the first text is not taken
        // for a marker.
        return QCommandLineOption(name,
                                  QStringLiteral("Serial device, or %1 on the network, used for port %2.")
                                      .arg(PortAddress::NetworkForms(), port),
                                  QStringLiteral("PATH"));
    };
    const QCommandLineOption com1 = portOption(QStringLiteral("com1"), QStringLiteral("COM1"));
    const QCommandLineOption com2 = portOption(QStringLiteral("com2"), QStringLiteral("COM2"));
    const QCommandLineOption cardPage(QStringLiteral("card-page"),
                                      QStringLiteral("Also offer the ISO14443 card page, as the first tab."));
    const QCommandLineOption ndefPage(
        QStringLiteral("ndef-page"),
        QStringLiteral("Also offer the NDEF page, as the last tab: read, write and format a tag's NDEF message."));
    const QCommandLineOption language(
        QStringLiteral("lang"),
        QStringLiteral("Language of the window: %1 (Chinese, the default) or %2 (English).")
            .arg(Translation::Chinese, Translation::English),
        QStringLiteral("LANGUAGE"), Translation::Chinese);
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Write every frame sent and received to standard error."));
    parser.addOptions({com1, com2, cardPage, ndefPage, language, trace});
    // Ends the program itself after printing the help or the version, and on an unknown option or
    // a missing value; the code below sees only a command line that parsed.
    parser.process(app);

    WindowOptions options;
    // A port the user does not name keeps its default; reading the value regardless would replace
    // it with an empty string.
    if (parser.isSet(com1))
        options.ports.com1 = parser.value(com1);
    if (parser.isSet(com2))
        options.ports.com2 = parser.value(com2);
    options.cardPage = parser.isSet(cardPage);
    options.ndefPage = parser.isSet(ndefPage);
    options.language = parser.value(language);
    // The match is exact and case-sensitive: "en" passes, "EN" is refused.
    if (!Translation::Languages.contains(options.language))
        ExitForUsage(QStringLiteral("unknown language '%1' for --lang; use one of: %2")
                         .arg(options.language, Translation::Languages.join(QStringLiteral(", "))));
    options.trace = parser.isSet(trace);
    return options;
}

} // namespace

int main(int argc, char *argv[]) {
    // Qt reads this variable while QApplication is constructed, so it has to be set before that.
    if (AsksOnlyToPrint(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!DisplayCheck::DisplayNamed(argc, argv))
        return DisplayCheck::ReportNoDisplay();
    // Held in an optional so that the guard spans the QApplication constructor and ends before the
    // options are parsed.
    std::optional<DisplayCheck::StartupGuard> startup(std::in_place);
    QApplication app(argc, argv);
    startup.reset();
    const WindowOptions options = ParseOptions(app);
    // The language comes first: the application's title and the splash the window shows are in it.
    if (!Translation::Install(options.language))
        ExitForUsage(QStringLiteral("the translation for '%1' cannot be loaded").arg(options.language));
    SetUpApplication();

    // Declared before the window and so destroyed after it: the link, a child of the window, holds
    // a pointer to this writer.
    std::optional<TraceWriter> trace;
    if (options.trace)
        trace.emplace();
    TFrmMain FrmMain(options.ports);
    FrmMain.Link().SetTrace(trace ? &*trace : nullptr);
    if (options.cardPage)
        FrmMain.ShowCardPage();
    if (options.ndefPage)
        FrmMain.ShowNdefPage();
    FrmMain.show();
    return QApplication::exec();
}
