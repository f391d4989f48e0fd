#pragma once

// How the Flash library's routine is exported and called: C linkage, the standard Windows calling
// convention on 32-bit Windows.

#if defined(_WIN32)
#if defined(FLASH_BUILDING)
#define FLASH_API __declspec(dllexport)
#else
#define FLASH_API __declspec(dllimport)
#endif
#else
#define FLASH_API __attribute__((visibility("default")))
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define FLASH_CALL __stdcall
#else
#define FLASH_CALL
#endif
