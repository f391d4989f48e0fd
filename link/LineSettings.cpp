#include "link/LineSettings.h"

#include "link/SerialError.h"

#include <QStringList>

namespace {
[[noreturn]] void Reject(const QString &text) {
    throw SerialError(QStringLiteral("Invalid port settings \"%1\": expected speed,parity,data bits,stop bits "
                                     "such as 19200,n,8,1")
                          .arg(text));
}
} // namespace

LineSettings LineSettings::Parse(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        Reject(text);

    LineSettings settings;
    bool ok = false;
    settings.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || settings.baudRate <= 0)
        Reject(text);

    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        settings.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("e"))
        settings.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        settings.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("m"))
        settings.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("s"))
        settings.parity = QSerialPort::SpaceParity;
    else
        Reject(text);

    const int dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8)
        Reject(text);
    settings.dataBits = static_cast<QSerialPort::DataBits>(dataBits);

    const QString stopBits = parts[3].trimmed();
    if (stopBits == QLatin1String("1"))
        settings.stopBits = QSerialPort::OneStop;
    else if (stopBits == QLatin1String("1.5"))
        settings.stopBits = QSerialPort::OneAndHalfStop;
    else if (stopBits == QLatin1String("2"))
        settings.stopBits = QSerialPort::TwoStop;
    else
        Reject(text);
    return settings;
}

int LineSettings::BitsPerCharacter() const {
    const int parityBits = parity == QSerialPort::NoParity ? 0 : 1;
    const int stopBitCount = stopBits == QSerialPort::OneStop ? 1 : 2;
    return 1 + dataBits + parityBits + stopBitCount;
}
