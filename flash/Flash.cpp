#include "flash/Flash.h"
#include "flash/FlashWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

// Shows the splash and about window, titled with the application's name; while it is up (it stays on
// top), a second call adds nothing.
extern "C" FLASH_API void FLASH_CALL ShowFlash(void *application) {
    static QPointer<FlashWindow> shown;
    if (shown && shown->isVisible())
        return;
    const auto *app = static_cast<QCoreApplication *>(application);
    shown = new FlashWindow(app ? app->applicationName() : QString());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        shown->move(screen->availableGeometry().center() - shown->rect().center());
    shown->show();
}
