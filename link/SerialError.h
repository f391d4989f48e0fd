#pragma once

#include <QString>

#include <stdexcept>

// An error of the serial control; its text reaches the operator.
class SerialError : public std::runtime_error {
public:
    explicit SerialError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
