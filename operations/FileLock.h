#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

// An exclusive lock on an open file, not on a name, so that every path to the file meets it (a symbolic link, a hard
// link, a bind mount): flock on a descriptor of its own on Linux, LockFileEx on a handle of its own on Windows. It
// stays with the file when the device it was taken through is closed, and is released when it is destroyed or the
// process ends.
class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    ~FileLock();

    // Takes the lock on the file open as `file`, without waiting; false when another holds it. Throws CliError
    // (exit 6) when the file cannot be locked at all.
    bool Take(const QFileDevice &file, const QString &path);
    // Who holds the lock on the file open as `file`: "quorvan-cli (process 4711)"; empty when the system does not
    // say (Windows never does).
    static QString Holder(const QFileDevice &file);

private:
    void Release();

    qintptr handle = -1;
};
