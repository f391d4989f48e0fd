#include "ui/ApplicationSetup.h"

#include "BuildSettings.h"
#include "ui/resources/AppIcon.h"

#include <QApplication>

void SetUpApplication() {
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setWindowIcon(AppIcon());
    QApplication::setDesktopFileName(QString::fromLatin1(BuildSettings::AppId));
}
