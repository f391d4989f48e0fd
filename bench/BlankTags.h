#pragma once

#include "ControlledBoard.h"

#include <vector>

// Makes tags blank, every block zeros, before a bench programs them: the board's field keeps a tag's memory by its
// identifier, and a new tag's blocks are not blank. Tag n of board b (from 0) is TagUid(b × tagsPerBoard + n), as the
// station benches put them. Each tag is put, `quorvan-cli restore` of a dump of zeros written to it, and taken away,
// on all boards at once; throws when a restore fails.
void BlankTags(const std::vector<ControlledBoard *> &boards, int tagsPerBoard);
