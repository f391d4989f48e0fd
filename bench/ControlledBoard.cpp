/*
 * Runs the virtual board as a child process and changes its field by one-line commands. The
 * constructor takes the first output line as the device path, so that each later line can be read
 * as the answer to the command just written; commands and answers have to stay in step.
 */
#include "ControlledBoard.h"

#include <stdexcept>

namespace {
constexpr std::chrono::milliseconds AnswerLimit{5000};
} // namespace

ControlledBoard::ControlledBoard() {
    board.Start(QStringLiteral(QUORVAN_BOARD_EXECUTABLE), {QStringLiteral("--control"), QStringLiteral("--pace")});
    devicePath = board.NextLine(AnswerLimit).text.trimmed();
}

ControlledBoard::Clock::time_point ControlledBoard::PutTag(const QString &uid, Memory memory) {
    const Clock::time_point written = board.WriteLine(QStringLiteral("tag ") + uid +
                                                      (memory == Memory::Blank ? QStringLiteral(" blank") : QString()));
    // The answer is the same with and without "blank".
    ExpectAnswer(QStringLiteral("ok tag %1 in the field").arg(uid));
    return written;
}

void ControlledBoard::RemoveTag() {
    board.WriteLine(QStringLiteral("remove tag"));
    ExpectAnswer(QStringLiteral("ok tag removed"));
}

void ControlledBoard::ExpectAnswer(const QString &answer) {
    const QString line = board.NextLine(AnswerLimit).text;
    if (line != answer)
        throw std::runtime_error("quorvan-board answered '" + line.toStdString() + "', not '" + answer.toStdString() +
                                 "'");
}
