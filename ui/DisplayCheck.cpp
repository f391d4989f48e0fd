/*
 * Gives a start without a reachable display a plain exit in place of Qt's abort. The environment
 * and arguments can be checked before Qt runs; after that a guard installs Hold, which queues
 * messages and leaves the process on a fatal one. The earlier handler and the queue are file-wide,
 * so one guard may live at a time: a second would save Hold as the handler to replay into.
 */
#include "ui/DisplayCheck.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
struct HeldMessage {
    QtMsgType type;
    const char *file; // the context's texts are literals that live as long as the program
    int line;
    const char *function;
    const char *category;
    QString text;
};

QtMessageHandler passOn = nullptr;
std::vector<HeldMessage> held;

void Hold(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtFatalMsg)
        std::_Exit(DisplayCheck::ReportNoDisplay()); // Qt's state is past saving; leave at once
    held.push_back({type, context.file, context.line, context.function, context.category, text});
}
} // namespace

namespace DisplayCheck {
bool DisplayNamed(int argc, char *argv[]) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // A variable set to an empty text counts as not set.
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char *value = std::getenv(variable); value != nullptr && *value != '\0')
            return true;
    // Starts after the program's name, so argc must be at least 1. The option's presence is
    // enough; its value is not looked at.
    return std::any_of(argv + 1, argv + argc, [](const char *argument) {
        return std::strcmp(argument, "-platform") == 0 || std::strcmp(argument, "--platform") == 0;
    });
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#endif
}

int ReportNoDisplay() {
    std::fputs("quorvan-host: there is no display to show the window on (DISPLAY and WAYLAND_DISPLAY name none that "
               "answers); run it from a desktop session, or under a virtual display: xvfb-run -a quorvan-host\n",
               stderr);
    return EXIT_FAILURE;
}

StartupGuard::StartupGuard() {
    passOn = qInstallMessageHandler(Hold);
}

StartupGuard::~StartupGuard() {
    // Restored before the replay, so that a message raised during it does not grow the list being
    // walked.
    qInstallMessageHandler(passOn);
    for (const HeldMessage &message : held)
        passOn(message.type, QMessageLogContext(message.file, message.line, message.function, message.category),
               message.text);
    held.clear();
}
} // namespace DisplayCheck
