/*
 * Gathers each file under the resources' hicolor tree into one icon.
 */
#include "ui/resources/AppIcon.h"

#include <QDirIterator>

QIcon AppIcon() {
    QIcon icon;
    QDirIterator renderings(QStringLiteral(":/hicolor"), QDir::Files, QDirIterator::Subdirectories);
    while (renderings.hasNext())
        icon.addFile(renderings.next());
    return icon;
}
