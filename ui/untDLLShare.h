#pragma once

// The routines the window binds from its shared libraries.
#include "flash/Flash.h"
