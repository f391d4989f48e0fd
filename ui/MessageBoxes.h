#pragma once

#include <QString>

#include <functional>

// Every message box of the program goes through here, so tests can watch them instead of blocking.
struct MessageBoxRequest {
    enum class Icon { Error, Exclamation };
    Icon icon;
    QString caption;
    QString text;
};

using MessagePresenter = std::function<void(const MessageBoxRequest &)>;

// Replaces how boxes are shown; an empty presenter restores the modal box.
void SetMessagePresenter(MessagePresenter presenter);
void ShowMessage(const MessageBoxRequest &request);

// The application's error report: error icon, OK, the application title as caption.
void ShowErrorReport(const QString &message);
// An operator notice that is not an error: exclamation icon, caption "提示" in the installed language.
void ShowNotice(const QString &text);

// Appends a full stop unless the text is empty or ends in "." or a character coded below it.
QString WithFullStop(const QString &message);
