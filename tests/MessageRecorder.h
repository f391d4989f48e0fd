#pragma once

#include "ui/MessageBoxes.h"

#include <QList>

// Records the message boxes shown while it lives, instead of showing them.
class MessageRecorder {
public:
    MessageRecorder() {
        SetMessagePresenter([this](const MessageBoxRequest &request) { shown.append(request); });
    }
    ~MessageRecorder() { SetMessagePresenter({}); }

    QList<MessageBoxRequest> shown;
};
