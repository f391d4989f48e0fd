/*
 * Locks an open log through a duplicate of its handle, and on Linux finds out which process holds
 * such a lock. Take() locks the new duplicate before it lets go of an earlier one, so a failed
 * attempt leaves the object as it was. A handle of -1 means that nothing is held; moves and
 * Release() put that value back, so that a handle is closed once.
 */
#include "operations/FileLock.h"

#include "operations/ExitCodes.h"

#include <QFile>

#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#endif

FileLock::FileLock(FileLock &&other) noexcept : handle(std::exchange(other.handle, -1)) {}

FileLock &FileLock::operator=(FileLock &&other) noexcept {
    // Without this check, moving an object onto itself would release its lock.
    if (this != &other) {
        Release();
        handle = std::exchange(other.handle, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    Release();
}
#ifdef Q_OS_WIN
namespace {
// Windows forbids other handles the bytes a lock covers: the lock covers one byte far beyond any log's end.
constexpr DWORD LockedByteHigh = 0x7FFFFFFF;

[[noreturn]] void CannotLock(const QString &path, DWORD error) {
    throw CliError(ExitCode::OutputFailure,
                   QStringLiteral("Cannot lock the log %1: %2").arg(path, qt_error_string(static_cast<int>(error))));
}
} // namespace

bool FileLock::Take(const QFileDevice &file, const QString &path) {
    HANDLE own = nullptr;
    const auto original = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (!DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        CannotLock(path, GetLastError());
    // OffsetHigh is the upper half of a 64-bit offset, so the locked byte lies at
    // 0x7FFFFFFF00000000.
    OVERLAPPED at{};
    at.OffsetHigh = LockedByteHigh;
    if (!LockFileEx(own, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // Kept before CloseHandle(), which may set another last error.
        const DWORD error = GetLastError();
        CloseHandle(own);
        if (error == ERROR_LOCK_VIOLATION)
            return false;
        CannotLock(path, error);
    }
    Release();
    handle = reinterpret_cast<qintptr>(own);
    return true;
}

QString FileLock::Holder(const QFileDevice &) {
    return {};
}

void FileLock::Release() {
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle, -1)));
}
#else
namespace {
// A process's name as the system keeps it, bounded, with control characters escaped; empty when it cannot be read.
QString ProgramName(const QString &pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    QString name;
    for (const char byte : comm.read(64).trimmed()) {
        const auto c = static_cast<unsigned char>(byte);
        // Bytes from 0x7F up are escaped as well, so a name outside ASCII shows as escapes.
        // toUpper() takes in the x too: byte 0x1B becomes \X1B.
        name += c < 0x20 || c >= 0x7F ? QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0')).toUpper()
                                      : QString(QLatin1Char(byte));
    }
    return name;
}

// The process that holds a flock on the file, as /proc/locks names it: "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0
// EOF", the file as its device's major and minor numbers in hex and its inode; a waiter's line has "->" after the
// number.
QString FlockHolder(const struct stat &file) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    // Padded to two digits to match the system's text: major 8, minor 1 and inode 1234 give
    // 08:01:1234.
    const QString id = QStringLiteral("%1:%2:%3")
                           .arg(major(file.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(minor(file.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(file.st_ino);
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).simplified().split(u' ');
        // On a waiter's line the arrow moves every later field one place on, so field 1 is not
        // FLOCK and the line is passed over. The size check also drops the empty piece after the
        // last line end.
        if (fields.size() >= 6 && fields[1] == QLatin1String("FLOCK") && fields[5] == id)
            return fields[4];
    }
    return {};
}
} // namespace

bool FileLock::Take(const QFileDevice &file, const QString &path) {
    // Close-on-exec keeps a program started from this one from inheriting the descriptor, and with
    // it the lock.
    const int own = fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    if (own < 0 || flock(own, LOCK_EX | LOCK_NB) != 0) {
        // Read before close(), which may change errno.
        const int error = errno;
        if (own >= 0)
            close(own);
        if (error == EWOULDBLOCK)
            return false;
        throw CliError(ExitCode::OutputFailure,
                       QStringLiteral("Cannot lock the log %1: %2").arg(path, qt_error_string(error)));
    }
    Release();
    handle = own;
    return true;
}

QString FileLock::Holder(const QFileDevice &file) {
    struct stat status {};
    if (fstat(file.handle(), &status) != 0)
        return {};
    const QString pid = FlockHolder(status);
    if (pid.isEmpty())
        return {};
    // The process may have ended since the lock list was read; its number is then told alone.
    const QString program = ProgramName(pid);
    return program.isEmpty() ? QStringLiteral("process %1").arg(pid)
                             : QStringLiteral("%1 (process %2)").arg(program, pid);
}

void FileLock::Release() {
    if (handle != -1)
        close(static_cast<int>(std::exchange(handle, -1)));
}
#endif
