#pragma once

#include "operations/HexText.h"
#include "protocol/CommandSet.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Hexadecimal arguments: upper or lower case, blanks allowed between bytes ("e0 04 01" or "E00401").
// A malformed one is an input error (CliError, exit 2) that names the argument.
std::vector<std::uint8_t> HexArgument(const QString &what, const QString &text);

// Exactly N bytes.
template <std::size_t N> std::array<std::uint8_t, N> HexArgument(const QString &what, const QString &text);

// A key: as HexArgument, but an error says what is wrong with the text without showing it.
std::array<std::uint8_t, Card14443::KeySize> KeyArgument(const QString &what, const QString &text);

// A whole number from minimum to maximum.
int NumberArgument(const QString &what, const QString &text, int minimum, int maximum);
