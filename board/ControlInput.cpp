#include "board/ControlInput.h"

#include "board/ControlCommands.h"

#include <array>
#include <cerrno>
#include <unistd.h>

namespace {
constexpr std::size_t ReadSize = 256;
}

ControlInput::ControlInput(int inputFd, std::ostream &answers, Field &field, RequestFaults &faults)
    : inputFd(inputFd), answers(answers), field(field), faults(faults) {}

void ControlInput::ReadAndAnswer() {
    std::array<char, ReadSize> buffer{};
    const ssize_t count = read(inputFd, buffer.data(), buffer.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) { // a failed read ends the input as its end does
        ended = true;
        EndLine();
        return;
    }
    std::string_view piece(buffer.data(), static_cast<std::size_t>(count));
    for (std::size_t lineEnd = piece.find('\n'); lineEnd != std::string_view::npos; lineEnd = piece.find('\n')) {
        Take(piece.substr(0, lineEnd));
        EndLine();
        piece.remove_prefix(lineEnd + 1);
    }
    Take(piece);
}

void ControlInput::Take(std::string_view piece) {
    if (tooLong)
        return;
    unfinished.append(piece.substr(0, ControlCommands::MaxLineBytes + 1 - unfinished.size()));
    if (unfinished.size() <= ControlCommands::MaxLineBytes)
        return;
    answers << ControlCommands::TooLong(unfinished) << std::endl;
    tooLong = true;
    unfinished.clear();
}

void ControlInput::EndLine() {
    if (!tooLong)
        AnswerLine(unfinished);
    unfinished.clear();
    tooLong = false;
}

void ControlInput::AnswerLine(std::string_view line) {
    if (const auto answer = ControlCommands::Run(line, field, faults))
        answers << *answer << std::endl;
}
