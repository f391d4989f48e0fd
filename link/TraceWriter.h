#pragma once

#include "link/ReceiveAssembler.h"

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <chrono>
#include <cstdint>
#include <span>

// Writes the trace of every frame sent and received, one line each, timed from its construction: to standard
// error, or to a text for whoever wants to read the lines back. Where several ports are traced to one output, each
// writer names its own in front of every line, "/dev/ttyUSB0: " and then the line.
class TraceWriter : public ReceiveObserver {
public:
    TraceWriter();
    explicit TraceWriter(const QString &portName);
    // `lines` must outlive the writer.
    explicit TraceWriter(QString *lines);

    void FrameSent(std::span<const std::uint8_t> wire, std::uint8_t cmd, std::span<const std::uint8_t> payload);
    void FrameReceived(std::span<const std::uint8_t> wire, std::span<const std::uint8_t> frame,
                       const Reply &reply) override;
    void BytesDropped(std::span<const std::uint8_t> wire, Dropped why) override;

private:
    std::chrono::microseconds Elapsed() const;
    void WriteLine(const QString &line);

    QTextStream out;
    QElapsedTimer clock;
    QString prefix; // the port's name and ": ", when there is one
};
