#include "PseudoTerminal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
void MakeRaw(int fd) {
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
}
} // namespace

PseudoTerminal::PseudoTerminal() {
    fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    MakeRaw(fd);
    slavePath = QString::fromLocal8Bit(::ptsname(fd));
}

PseudoTerminal::PseudoTerminal(const QString &devicePath) {
    fd = ::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw std::runtime_error("cannot open " + devicePath.toStdString());
    MakeRaw(fd);
}

PseudoTerminal::~PseudoTerminal() {
    Close();
}

void PseudoTerminal::Write(const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0)
            done += n;
        else
            QTest::qWait(1);
    }
}

QByteArray PseudoTerminal::Read(int count, int timeoutMs) {
    QByteArray got;
    const QDeadlineTimer deadline(timeoutMs);
    while (got.size() < count && !deadline.hasExpired()) {
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
        else
            QTest::qWait(5); // keeps the program's event loop running while we wait
    }
    return got;
}

QByteArray PseudoTerminal::Drain(int timeoutMs) {
    return Read(1 << 20, timeoutMs);
}

void PseudoTerminal::Close() {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void FillLine(const QString &slavePath) {
    constexpr int SettleMs = 20;
    const int fd = ::open(QFile::encodeName(slavePath).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    const QByteArray filler(4096, '\x55');
    qsizetype written = 0;
    do {
        written = 0;
        for (qsizetype size = filler.size(); size > 0; size /= 2) // the room left may be smaller than a block
            for (ssize_t n; (n = ::write(fd, filler.constData(), static_cast<size_t>(size))) > 0;)
                written += n;
        QTest::qSleep(SettleMs);
    } while (written > 0);
    ::close(fd);
}
