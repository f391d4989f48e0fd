#pragma once

#include "board/Field.h"

#include <ostream>
#include <string>
#include <string_view>

// Control commands (see ControlCommands) read from a descriptor, the board's standard input, and their
// answers written to a stream, each flushed at once for the script that waits for it.
class ControlInput {
public:
    ControlInput(int inputFd, std::ostream &answers, Field &field);

    int fd() const { return inputFd; }
    // False once the input has ended.
    bool open() const { return !ended; }

    // Reads what is waiting, which must not block, and answers every whole line. At the end of the input an
    // unfinished last line is answered too.
    void ReadAndAnswer();

private:
    void AnswerLine(std::string_view line);

    int inputFd;
    std::ostream &answers;
    Field &field;
    std::string unfinished; // what came after the last line end
    bool ended = false;
};
