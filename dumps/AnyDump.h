#pragma once

#include "dumps/CardDump.h"
#include "dumps/TagDump.h"

#include <variant>

// A dump of either kind, for files whose content says which.
using AnyDump = std::variant<TagDump, CardDump>;
