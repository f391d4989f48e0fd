#pragma once

#include "PtyBoard.h"

#include <stdexcept>

// Starts the virtual board with the given options, or throws saying why it did not come up.
inline void StartBoard(PtyBoard &board, const QStringList &options = {}) {
    if (!board.start(options))
        throw std::runtime_error(board.errorString().toStdString());
}
