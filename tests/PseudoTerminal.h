#pragma once

#include <QByteArray>
#include <QString>

// The master end of a pseudo-terminal: the slave is a real serial device for the program under test,
// and the test plays the board on this end.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    QString SlavePath() const { return slavePath; }
    int Descriptor() const { return master; }
    void Write(const QByteArray &bytes);
    // Waits up to timeoutMs for at least `count` bytes and returns what arrived.
    QByteArray Read(int count, int timeoutMs = 5000);
    // Everything that arrives within the given time.
    QByteArray Drain(int timeoutMs);
    // Hangs up: the slave side then sees its device vanish.
    void Close();

private:
    int master = -1;
    QString slavePath;
};
