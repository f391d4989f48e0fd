#pragma once

#include "ui/MessageBoxes.h"

#include <QString>

#include <exception>
#include <utility>

// Runs an event handler; an error that leaves it ends the handler where it stood and is shown in the
// application's error report. No exception may reach Qt's event loop.
template <typename Handler> void RunHandler(Handler &&handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &error) {
        ShowErrorReport(QString::fromStdString(error.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("Unknown error"));
    }
}
