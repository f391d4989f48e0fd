#pragma once

#include "protocol/CommandSet.h"

#include <cstddef>

class Session;

// Card blocks written and read back, for the commands that write many.
namespace CardAccess {
// Writes the block (A3) with the access's key, then reads it back (A2); throws CliError (1) when it reads back
// different. A trailer is read back with the key it sets, and compared without key A, which no card gives out.
void WriteAndVerify(Session &session, CardBlockRead access, std::size_t block, const Card14443::Block &data);
} // namespace CardAccess
