#include "board/ControlInput.h"

#include "board/ControlCommands.h"

#include <array>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace {
constexpr std::size_t ReadSize = 256;
}

ControlInput::ControlInput(int inputFd, std::ostream &answers, Field &field)
    : inputFd(inputFd), answers(answers), field(field) {}

void ControlInput::ReadAndAnswer() {
    std::array<char, ReadSize> buffer{};
    const ssize_t count = read(inputFd, buffer.data(), buffer.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) { // a failed read ends the input as its end does
        ended = true;
        AnswerLine(std::exchange(unfinished, {}));
        return;
    }
    unfinished.append(buffer.data(), static_cast<std::size_t>(count));
    std::size_t lineEnd = 0;
    while ((lineEnd = unfinished.find('\n')) != std::string::npos) {
        const std::string line = unfinished.substr(0, lineEnd);
        unfinished.erase(0, lineEnd + 1);
        AnswerLine(line);
    }
}

void ControlInput::AnswerLine(std::string_view line) {
    if (const auto answer = ControlCommands::Run(line, field))
        answers << *answer << std::endl;
}
