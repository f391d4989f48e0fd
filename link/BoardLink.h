#pragma once

#include "link/ReceiveAssembler.h"
#include "link/SerialControl.h"
#include "protocol/FrameEncoder.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <span>

// The board on its serial line: opens and closes the port, sends request frames and hands every
// reply frame that arrives to the response handler. Requests and replies are not paired.
class BoardLink : public QObject {
    Q_OBJECT
public:
    using ResponseHandler = std::function<void(const Reply &)>;

    BoardLink(PortBindings bindings, ResponseHandler onReply, QObject *parent = nullptr);

    SerialControl &commBoard() { return control; }
    const ReceiveAssembler &Receiver() const { return assembler; }

    // Closes the port if open, then opens port 1 or 2 at the given speed, no parity, 8 data bits, 1 stop bit.
    void OpenPort(int portNumber, const QString &speed);
    void ClosePort();
    // Sends one request frame and returns once the output queue is empty; window events other than user
    // input keep being handled meanwhile. Throws SerialError when the output does not drain within the
    // frame's wire time and a margin (its unsent bytes are then discarded), or when called while another
    // send is still waiting.
    bool SendCmd(std::uint8_t cmd, std::span<const std::uint8_t> payload);
    // Reads the waiting bytes and passes each completed reply to the response handler.
    void commBoardComm();
    void ClearRecvBuf() { assembler.ClearRecvBuf(); }

private:
    std::chrono::milliseconds DrainTimeLimit(std::size_t frameBytes) const;
    void WaitForDrain(std::chrono::milliseconds limit);
    [[noreturn]] void DiscardStalledOutput(std::chrono::milliseconds waited);

    SerialControl control;
    ReceiveAssembler assembler;
    SendBuffer SendBuf;
    ResponseHandler responseHandler;
    bool sending = false;
};
