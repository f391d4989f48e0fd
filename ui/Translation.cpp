/*
 * Succeeds at once for Chinese; for another language it loads the built-in translation and
 * installs it in the application, which must exist.
 */
#include "ui/Translation.h"

#include <QCoreApplication>
#include <QTranslator>

bool Translation::Install(const QString &language) {
    if (language == Chinese)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral(":/i18n/quorvan_%1.qm").arg(language))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
