#pragma once

// Where the window may be shown. On X11 and Wayland systems a window needs a display server, and Qt ends
// the program with an abort when it finds none; these turn that into one line and exit code 1.
namespace DisplayCheck {
// True when a display or a platform is named (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM, -platform), or
// the system needs none.
bool DisplayNamed(int argc, char *argv[]);

// Says that there is no display to show the window on; returns the exit code.
int ReportNoDisplay();

// While one lives, Qt's messages are held back: a display named but unreachable, which Qt reports as a
// fatal error while the application starts, gives ReportNoDisplay()'s line and exit code instead of Qt's
// abort. The held messages are passed on when it ends.
class StartupGuard {
public:
    StartupGuard();
    ~StartupGuard();
    StartupGuard(const StartupGuard &) = delete;
    StartupGuard &operator=(const StartupGuard &) = delete;
};
} // namespace DisplayCheck
