#include "ui/ApplicationSetup.h"

#include "BuildSettings.h"
#include "ui/resources/AppIcon.h"

#include <QApplication>
#include <QFont>

namespace {
// The program's one font, for its window, the splash and every message box. "宋体" is missing outside Chinese
// Windows; the fonts after it have the same characters.
QFont ProgramFont() {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(13);
    return font;
}
} // namespace

void SetUpApplication() {
    QApplication::setFont(ProgramFont());
    QApplication::setApplicationName(QCoreApplication::translate("Application", "Quorvan系列上位机演示程序"));
    QApplication::setWindowIcon(AppIcon());
    QApplication::setDesktopFileName(QString::fromLatin1(BuildSettings::AppId));
}
