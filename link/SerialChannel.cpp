#include "link/SerialChannel.h"

#include "link/SerialError.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#else
#include <QSerialPortInfo>
#endif

namespace {
// False for something that opens but is no terminal device (a plain file, /dev/null).
bool IsTerminalOrUnknown(const QString &path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return true;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
#else
    Q_UNUSED(path);
    return true;
#endif
}
} // namespace

SerialChannel::SerialChannel(QObject *parent) : PortChannel(parent), port(this) {
    connect(&port, &QSerialPort::readyRead, this, &PortChannel::ReadyRead);
    connect(&port, &QSerialPort::bytesWritten, this, &PortChannel::BytesWritten);
    connect(&port, &QSerialPort::errorOccurred, this, &SerialChannel::HandleError);
}

void SerialChannel::Open(const PortAddress &address, const LineSettings &line) {
    path = address.text;
    port.setPortName(path);
    if (!port.open(QIODevice::ReadWrite))
        throw SerialError(OpenFailureText());

    const bool configured = port.setBaudRate(line.baudRate) && port.setParity(line.parity) &&
                            port.setDataBits(line.dataBits) && port.setStopBits(line.stopBits) &&
                            port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        const QString reason = port.errorString();
        port.close();
        throw SerialError(QStringLiteral("The port %1 cannot take %2 baud, parity, data and stop bits as asked: %3")
                              .arg(path)
                              .arg(line.baudRate)
                              .arg(reason));
    }
    // Bytes the device received before we opened it are not ours to read.
    port.clear();
}

void SerialChannel::Close() {
    port.close();
}

QString SerialChannel::OpenFailureText() const {
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("Cannot open %1: there is no such serial device").arg(path);
    case QSerialPort::PermissionError:
#ifdef Q_OS_WIN
        return QStringLiteral("Cannot open %1: another program holds the port. Close the other program").arg(path);
#else
        return QStringLiteral("Cannot open %1: permission denied, or another program holds the port. "
                              "Add your user to the dialout group and log in again, or close the other program")
            .arg(path);
#endif
    default:
        if (!IsTerminalOrUnknown(path))
            return QStringLiteral("Cannot open %1: it is not a serial device").arg(path);
        return QStringLiteral("Cannot open %1: %2").arg(path, port.errorString());
    }
}

void SerialChannel::Write(const QByteArray &bytes) {
    if (port.write(bytes) != bytes.size())
        throw SerialError(QStringLiteral("Writing to %1 failed: %2").arg(path, port.errorString()));
    port.flush(); // hand the bytes to the driver now, as far as it takes them without waiting
}

void SerialChannel::HandleError(QSerialPort::SerialPortError error) {
    if (!port.isOpen())
        return;
    // On Linux a vanished device may only show as read errors with nothing read, again and again. A
    // resource error also comes from a write the driver has no room for (its output is stalled), which
    // leaves the bytes queued: only a device that is really gone counts as lost.
    const bool lost = (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && DeviceGone();
    if (!lost)
        return;
    Close();
    emit Lost(QStringLiteral("The serial port %1 was lost: the device was disconnected or disappeared").arg(path));
}

bool SerialChannel::DeviceGone() const {
#ifdef Q_OS_UNIX
    if (!QFileInfo::exists(path))
        return true;
    pollfd probe{static_cast<int>(port.handle()), POLLIN, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    // An unplugged adapter leaves the system's list of ports.
    return QSerialPortInfo(port).isNull();
#endif
}
