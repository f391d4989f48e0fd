#pragma once

#include "flash/FlashApi.h"

// The routine of the Flash library: shows the splash and about window. Its one argument is the
// application object. Bound when the program is loaded.
extern "C" FLASH_API void FLASH_CALL ShowFlash(void *application);
