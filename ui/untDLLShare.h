#pragma once

// The routine of the Flash library: shows the splash and about window. Its one argument is the
// application object. Bound when the program is loaded.

#if defined(_WIN32)
#define FLASH_IMPORT __declspec(dllimport)
#else
#define FLASH_IMPORT
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define FLASH_CALL __stdcall
#else
#define FLASH_CALL
#endif

extern "C" FLASH_IMPORT void FLASH_CALL ShowFlash(void *application);
