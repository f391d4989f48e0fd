#pragma once

#include "board/Field.h"
#include "board/RequestFaults.h"

#include <optional>
#include <string>
#include <string_view>

// The commands that change what is in the board's field, one a line:
//
//   tag UID        puts the tag with this identifier (16 hexadecimal digits) in the field
//   card SERIAL    puts the card with this serial number (8 hexadecimal digits) in the field
//   remove tag     takes the tag out of the field; likewise "remove card", and "remove all" for both
//   list           says what is in the field
//   fault KIND CODE N       the Nth request of command CODE (A0 to A7) from now meets the fault KIND (RequestFaults)
//   fault KIND request N    the Nth request from now, whatever its command
//   after CODE N COMMAND    runs the field command COMMAND (tag, card or remove) once the Nth request of CODE from
//                           now has been answered, or has met its fault
//   after request N COMMAND likewise after the Nth request from now
//
// Each line gets one answer line: "ok ..." or "field: ..." when it was done, "error: ..." saying what is
// wrong when it was not, quoting at most the start of what it did not take. Blank lines and lines starting with #
// get none.
namespace ControlCommands {
// The longest line taken, many times the longest command.
inline constexpr std::size_t MaxLineBytes = 1024;

// Runs the line on the field and the faults, and returns its answer, without a line end.
std::optional<std::string> Run(std::string_view line, Field &field, RequestFaults &faults);
// The answer to a line longer than MaxLineBytes, which is not run: `start` is how it began.
std::string TooLong(std::string_view start);
} // namespace ControlCommands
