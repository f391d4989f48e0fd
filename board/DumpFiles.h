#pragma once

#include "board/SectorCard.h"
#include "board/VicinityTag.h"

#include <QString>

#include <optional>

// The tag or card of a dump file, for the board to start with; the file name says the format. Both throw
// DumpError saying what is wrong with the file.
namespace DumpFiles {
// The tag takes the identifier given, otherwise the dump's, otherwise (a .bin dump has none) the board's default.
VicinityTag LoadTag(const QString &path, const std::optional<VicinityTag::Uid> &uid);
// Blocks the dump does not know start as a new card's do, and so does a key A it does not know (a key A of zeros
// counts as unknown).
SectorCard LoadCard(const QString &path);
} // namespace DumpFiles
