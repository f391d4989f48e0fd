#pragma once

#include "LineProcess.h"

#include <QString>

// The virtual board paced at the line's speed (--pace), with its field changed from its standard input
// (--control): it starts empty, and each change is answered with one line.
class ControlledBoard {
public:
    using Clock = LineProcess::Clock;

    // Starts the board, or throws saying why it did not come up.
    ControlledBoard();

    // The serial device to open to talk to the board.
    QString path() const { return devicePath; }
    // What a tag put in the field holds. Kept: what it held when it was last there; the first time, block n holds the
    // byte n four times. Blank: all zeros, as tags come from the factory, whatever it held before.
    enum class Memory { Kept, Blank };

    // Puts the tag in the field and returns the moment the command was written; throws unless the board
    // says it is done.
    Clock::time_point PutTag(const QString &uid, Memory memory = Memory::Kept);
    void RemoveTag();

private:
    void ExpectAnswer(const QString &answer);

    LineProcess board;
    QString devicePath;
};
