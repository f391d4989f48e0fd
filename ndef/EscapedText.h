#pragma once

#include <string>
#include <string_view>

// Text from a tag, a card or a file as a person is shown it, so that what is shown is only what the text holds and
// nothing in it acts on a terminal or on the text around it: a backslash as \\, a line feed, carriage return and
// tab as \n, \r and \t, the other control characters and DEL as \xHH, the C1 controls, the line and paragraph
// separators and the bidirectional controls as \uHHHH, and each byte that is not part of valid UTF-8 as \xHH.
// Everything else stays as it is.
std::string EscapedText(std::string_view text);
