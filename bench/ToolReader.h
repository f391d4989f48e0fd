#pragma once

#include "ui/untFrmMain.h"

#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>

class QSerialPort;

// The tool's window on the board, driven as an operator drives it: "连接", then "读取" on the ISO15693 page
// for a tag identifier, first block and block count. Each call returns once the window has handled the
// reply; a message box, a failure status or no reply within a few seconds throws.
class ToolReader : public QObject {
public:
    ToolReader(const QString &devicePath, const QString &tagUid, int blockCount);
    ~ToolReader() override;

    // A hidden window paints nothing: it shows what the link and the reply handlers cost on their own.
    void SetShown(bool shown);
    void Connect();
    void Disconnect();
    // Returns the host's own share of the read, in milliseconds: from the dispatch of the port's read
    // notification that brought the reply's last bytes (just before they are read) to the moment the
    // window has put the reply in its result field.
    double ReadBlocks(int firstBlock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Clock = std::chrono::steady_clock;
    struct HandledReply {
        std::uint8_t cmd;
        std::uint8_t status;
        Clock::time_point at;
    };

    void RecordHandled(std::uint8_t cmd, std::uint8_t status);
    HandledReply WaitForReply(std::uint8_t cmd);

    TFrmMain window;
    const QSerialPort &port;
    const int blockCount;
    QTimer wakeUp; // lets a wait for a reply that never comes see its deadline
    QStringList messageBoxes;
    std::optional<HandledReply> handled;
    Clock::time_point lastPortRead;
};
