#pragma once

#include "MessageRecorder.h"
#include "PseudoTerminal.h"
#include "ui/untFrmMain.h"

#include <QByteArray>
#include <QPushButton>
#include <QTest>

// The window with port COM1 on a pseudo-terminal whose other end the test plays as the board.
struct PlayedBoardWindow {
    static inline const QByteArray ConnectRequest = QByteArray::fromHex("0204A05156A303"); // tag "QV"

    // A reply frame as the board sends it: LEN, status, payload and CHK stuffed.
    static QByteArray Reply(quint8 cmd, quint8 status, const QByteArray &payload = {}) {
        const QByteArray body = QByteArray(1, char(payload.size() + 3)) + char(cmd) + char(status) + payload;
        char chk = 0;
        for (const char b : body)
            chk ^= b;
        QByteArray frame(1, 0x02);
        const QByteArray unstuffed = body + chk;
        for (qsizetype i = 0; i < unstuffed.size(); ++i) {
            const char b = unstuffed[i];
            const bool isCmd = i == 1;
            if (!isCmd && (b == 0x02 || b == 0x03 || b == 0x10))
                frame += char(0x10);
            frame += b;
        }
        frame += char(0x03);
        return frame;
    }

    PseudoTerminal board;
    MessageRecorder boxes;
    TFrmMain window{PortBindings{board.SlavePath(), QStringLiteral("/nonexistent/tty")}};

    void Connect() {
        window.btnConnect->click();
        QCOMPARE(board.Read(ConnectRequest.size()), ConnectRequest);
        board.Write(Reply(0xA0, 0x00));
        QTRY_VERIFY(window.Connected());
    }
};
