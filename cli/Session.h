#pragma once

#include "link/BoardLink.h"

#include <QObject>

#include <cstdint>
#include <span>

// Request and reply, paired: sends a request and waits, with the event loop running, for the reply with
// the same command code. Failures throw CliError: no reply within the time-out (4), only damaged
// replies (5), the port lost (3), and, for Require, a failure status (1).
class Session : public QObject {
    Q_OBJECT
public:
    Session(BoardLink &link, int timeoutMs, QObject *parent = nullptr);

    // The reply whatever its status.
    Reply Exchange(std::uint8_t cmd, std::span<const std::uint8_t> payload);
    // The reply of a request that must succeed.
    Reply Require(std::uint8_t cmd, std::span<const std::uint8_t> payload);

private:
    BoardLink &link;
    int timeoutMs;
    QString lostMessage;
};

// "0x07 (the tag's identifier is not the one asked for)", the meaning where the status is known.
QString StatusText(std::uint8_t status);
