#pragma once

#include "link/NetworkChannel.h"
#include "link/Rfc2217Codec.h"

// A serial port served over Telnet with the COM-port option (RFC 2217), through which the line's speed and format
// are set, and the server's buffers purged, on the far side.
class Rfc2217Channel : public NetworkChannel {
    Q_OBJECT
public:
    static constexpr QLatin1String Scheme{"rfc2217://"};

    using NetworkChannel::NetworkChannel;

private:
    void SetUpLine(const LineSettings &line) override;
    QByteArray TakeArrived(const QByteArray &chunk) override;
    QByteArray Wrapped(const QByteArray &data) override;
    void PurgeServerInput() override;
    void Reset() override { client = {}; }

    void CheckLineAnswers();
    // Runs the event loop until `done`, throwing SerialError when the server closes the connection or does not
    // answer in time.
    void WaitFor(const std::function<bool()> &done, const QString &what);
    void Send(const Telnet::Bytes &bytes);

    Rfc2217::Client client;
};
