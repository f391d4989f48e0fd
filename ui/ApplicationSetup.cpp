#include "ui/ApplicationSetup.h"

#include <QApplication>
#include <QIcon>

void SetUpApplication() {
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvan.png")));
}
