#pragma once

// Gives the application its title in the installed language (shown on the task bar and in error reports), its
// icon, and the desktop entry that desktops match its windows with.
void SetUpApplication();
