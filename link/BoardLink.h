#pragma once

#include "link/ReceiveAssembler.h"
#include "link/SerialControl.h"
#include "protocol/FrameEncoder.h"

#include <QObject>

#include <chrono>
#include <span>

class TraceWriter;

// The board on its serial line: opens and closes the port, sends request frames, and reads and assembles
// what arrives, announcing every completed reply once. Requests and replies are not paired.
class BoardLink : public QObject {
    Q_OBJECT
public:
    // The bindings give the window's port numbers their devices; a link opened by address needs none.
    explicit BoardLink(PortBindings bindings = {}, QObject *parent = nullptr);

    SerialControl &commBoard() { return control; }
    // The trace to write to, or none; it must outlive the link or be replaced first.
    void SetTrace(TraceWriter *newTrace);

    // Closes the port if open, then opens the address with the settings.
    void Open(const PortAddress &address, const LineSettings &line);
    // Closes the port if open, then opens port 1 or 2 at the given speed, no parity, 8 data bits, 1 stop bit.
    void OpenPort(int portNumber, const QString &speed);
    void ClosePort();
    // Sends one request frame and returns once the output queue is empty; window events other than user
    // input keep being handled meanwhile. Throws SerialError when the output does not drain within the
    // frame's wire time and a margin (its unsent bytes are then discarded), or when called while another
    // send is still waiting. What the control's wait check throws meanwhile ends the wait the same way.
    void SendCmd(std::uint8_t cmd, std::span<const std::uint8_t> payload);

    // Drops every byte received and not yet handed out as a reply: waiting in the port and its driver, or
    // held as an unfinished frame, and with `InputDiscard::WithServer` in a network server's buffers. Whoever pairs
    // requests with replies calls it before each request, reaching the server after a request that went unanswered.
    void DiscardReceived(InputDiscard reach);

signals:
    void ReplyReceived(const Reply &reply);

private:
    // The control's receive notification: reads the waiting bytes and announces each completed reply.
    void commBoardComm();
    std::chrono::milliseconds DrainTimeLimit(std::size_t frameBytes) const;
    void WaitForDrain(std::chrono::milliseconds limit);
    // Calls the control's wait check, discarding the unsent output when it throws.
    void CheckWhileDraining();
    [[noreturn]] void DiscardStalledOutput(std::chrono::milliseconds waited);

    SerialControl control;
    ReceiveAssembler assembler;
    SendBuffer SendBuf;
    TraceWriter *trace = nullptr;
    bool sending = false;
};
