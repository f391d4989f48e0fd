#pragma once

#include "board/Field.h"
#include "board/RequestFaults.h"

#include <ostream>
#include <string>
#include <string_view>

// Control commands (see ControlCommands) read from a descriptor, the board's standard input, and their
// answers written to a stream, each flushed at once for the script that waits for it.
class ControlInput {
public:
    ControlInput(int inputFd, std::ostream &answers, Field &field, RequestFaults &faults);

    int fd() const { return inputFd; }
    // False once the input has ended.
    bool open() const { return !ended; }

    // Reads what is waiting, which must not block, and answers every whole line. At the end of the input an
    // unfinished last line is answered too. A line longer than the longest taken is answered once, as it grows
    // past it, and the rest of it dropped.
    void ReadAndAnswer();

private:
    void Take(std::string_view piece);
    void EndLine();
    void AnswerLine(std::string_view line);

    int inputFd;
    std::ostream &answers;
    Field &field;
    RequestFaults &faults;
    std::string unfinished; // what came after the last line end
    bool tooLong = false;   // the line being read was answered as too long
    bool ended = false;
};
