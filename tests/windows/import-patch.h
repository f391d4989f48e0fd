/* Shared by the test aids built into the prefix's version.dll. */
#pragma once

#include <windows.h>

/* Points the module's imported function NAME from the DLL named LIBRARY at REPLACEMENT. */
void PatchImport(HMODULE module, const char *library, const char *name, void *replacement);
/* socket-events.c */
void PatchSocketEvents(void);
