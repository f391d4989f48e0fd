#pragma once

#include "MessageRecorder.h"
#include "PseudoTerminal.h"
#include "protocol/ReplyEncoder.h"
#include "ui/untFrmMain.h"

#include <QByteArray>
#include <QPushButton>
#include <QTest>

// The window with port COM1 on a pseudo-terminal whose other end the test plays as the board.
struct PlayedBoardWindow {
    static inline const QByteArray ConnectRequest = QByteArray::fromHex("0204A05156A303"); // tag "QV"

    // A reply frame as the board sends it.
    static QByteArray Reply(quint8 cmd, quint8 status, const QByteArray &payload = {}) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(payload.constData());
        const std::vector<std::uint8_t> frame =
            BuildReply(cmd, status, std::span(bytes, static_cast<std::size_t>(payload.size())));
        return {reinterpret_cast<const char *>(frame.data()), static_cast<qsizetype>(frame.size())};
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
