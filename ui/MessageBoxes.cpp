/*
 * Sends error reports and notices through one replaceable function, by default a modal box that
 * blocks until it is closed.
 */
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {
void ShowModalBox(const MessageBoxRequest &request) {
    const QMessageBox::Icon icon =
        request.icon == MessageBoxRequest::Icon::Error ? QMessageBox::Critical : QMessageBox::Warning;
    QMessageBox box(icon, request.caption, request.text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

// Built on first use, so it is ready even for a call made while static objects are being set up.
MessagePresenter &Presenter() {
    static MessagePresenter presenter = ShowModalBox;
    return presenter;
}
} // namespace

void SetMessagePresenter(MessagePresenter presenter) {
    // Calling an empty std::function throws, so ShowMessage relies on one never being stored.
    Presenter() = presenter ? std::move(presenter) : MessagePresenter(ShowModalBox);
}

void ShowMessage(const MessageBoxRequest &request) {
    Presenter()(request);
}

void ShowErrorReport(const QString &message) {
    ShowMessage({MessageBoxRequest::Icon::Error, QCoreApplication::applicationName(), WithFullStop(message)});
}

void ShowNotice(const QString &text) {
    ShowMessage({MessageBoxRequest::Icon::Exclamation, QCoreApplication::translate("MessageBoxes", "提示"), text});
}

QString WithFullStop(const QString &message) {
    // "!" (33) lies below "." (46), so "Stopped!" stays as it is, while "Failed" becomes
    // "Failed.".
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + QLatin1Char('.');
}
