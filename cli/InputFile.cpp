#include "cli/InputFile.h"

#include "cli/ExitCodes.h"

#include <QFile>

namespace {
const QString StandardStream = QStringLiteral("-");
}

QByteArray ReadInputFile(const QString &path) {
    QFile file(path);
    const bool opened = path == StandardStream ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened)
        BadInput(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}
