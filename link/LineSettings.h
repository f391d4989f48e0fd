#pragma once

#include <QSerialPort>
#include <QString>

// A settings text "speed,parity,data bits,stop bits" such as "19200,n,8,1".
struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // Bits on the line for each byte: start bit, data bits, parity bit if any, stop bits (1.5 counted as 2).
    int BitsPerCharacter() const;

    // Throws SerialError when the text is not a settings text.
    static LineSettings Parse(const QString &text);
    // The settings as a settings text, parity in lower case: "19200,n,8,1".
    QString Text() const;
};
