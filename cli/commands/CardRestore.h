#pragma once

#include "cli/output/CommandResult.h"

// card-restore FILE: writes the blocks of a card dump back to the card in the field, each verified by reading it
// back. Block 0, the maker's, is never written; the sector trailers, which set the keys, only with --trailers; a
// block unknown in the dump is skipped. Everything is checked before the first write, and a restore that stops
// says which blocks were written and verified and which not.
CommandResult CardRestore(Session &session, const CommandCall &call);
