#pragma once

#include <QString>

#include <stdexcept>

// A dump file that cannot be taken; the message says what is wrong with it.
class DumpError : public std::runtime_error {
public:
    explicit DumpError(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}

    QString message;
};
