/*
 * Lists the serial ports Qt reports, each as a JSON object and as a line of text. The line takes
 * its details from the finished object, so both show the same values, but empty ones stay in the
 * JSON and are left out of the line.
 */
#include "cli/commands/PortList.h"

#include <QJsonArray>
#include <QSerialPortInfo>

namespace {
// What --port takes, as users write it: on Windows the port's name (COM3), elsewhere its device path.
QString DeviceName(const QSerialPortInfo &port) {
#ifdef Q_OS_WIN
    return port.portName();
#else
    return port.systemLocation();
#endif
}

QString UsbId(const QSerialPortInfo &port) {
    if (!port.hasVendorIdentifier() || !port.hasProductIdentifier())
        return {};
    // Both numbers are padded to four hex digits: vendor 0x403 with product 0x6001 gives
    // "0403:6001".
    return QStringLiteral("%1:%2")
        .arg(port.vendorIdentifier(), 4, 16, QLatin1Char('0'))
        .arg(port.productIdentifier(), 4, 16, QLatin1Char('0'));
}
} // namespace

CommandResult ListPorts() {
    CommandResult result;
    QJsonArray ports;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        const QJsonObject entry{{QStringLiteral("device"), DeviceName(port)},
                                {QStringLiteral("description"), port.description()},
                                {QStringLiteral("manufacturer"), port.manufacturer()},
                                {QStringLiteral("serialNumber"), port.serialNumber()},
                                {QStringLiteral("usbId"), UsbId(port)}};
        ports.append(entry);
        QStringList known;
        // The device is not among these keys because it opens the line itself; a port with none of
        // these details is listed by its device alone.
        for (const QString &key : {QStringLiteral("description"), QStringLiteral("manufacturer"),
                                   QStringLiteral("serialNumber"), QStringLiteral("usbId")})
            if (const QString value = entry.value(key).toString(); !value.isEmpty())
                known << QStringLiteral("%1: %2").arg(key, value);
        result.lines << (known.isEmpty() ? DeviceName(port)
                                         : DeviceName(port) + QStringLiteral("  ") + known.join(QStringLiteral(", ")));
    }
    result.json.insert(QStringLiteral("ports"), ports);
    return result;
}
