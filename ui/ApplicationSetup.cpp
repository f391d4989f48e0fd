#include "ui/ApplicationSetup.h"

#include "BuildSettings.h"
#include "ui/resources/AppIcon.h"

#include <QApplication>

void SetUpApplication() {
    QApplication::setApplicationName(QCoreApplication::translate("Application", "Quorvan系列上位机演示程序"));
    QApplication::setWindowIcon(AppIcon());
    QApplication::setDesktopFileName(QString::fromLatin1(BuildSettings::AppId));
}
