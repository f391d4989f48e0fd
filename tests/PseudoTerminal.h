#pragma once

#include <QByteArray>
#include <QString>

// The test's end of a serial line, in raw mode. Made new, it is the master end of a new pseudo-terminal:
// the slave is a real serial device for the program under test, and the test plays the board on this end.
// Opened on a device path, it is the slave of a pseudo-terminal another program made, such as the virtual
// board, and the test plays the host.
class PseudoTerminal {
public:
    PseudoTerminal();
    explicit PseudoTerminal(const QString &devicePath);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // The other end's device; empty when opened on a device path.
    QString SlavePath() const { return slavePath; }
    int Descriptor() const { return fd; }
    void Write(const QByteArray &bytes);
    // Waits up to timeoutMs for at least `count` bytes and returns what arrived.
    QByteArray Read(int count, int timeoutMs = 5000);
    // Everything that arrives within the given time.
    QByteArray Drain(int timeoutMs);
    // Closes this end; on a new pseudo-terminal that hangs up, and the slave side sees its device vanish.
    void Close();

private:
    int fd = -1; // the test's end
    QString slavePath;
};

// Writes into the line from the slave's side, the program's, until the driver takes no more: what a far end that has
// stopped reading leaves behind, so the program's next write stalls. The driver moves bytes on a little later, so the
// line counts as full only when a pause has freed no room.
void FillLine(const QString &slavePath);
