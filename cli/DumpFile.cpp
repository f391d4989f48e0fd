#include "cli/DumpFile.h"

#include "cli/ExitCodes.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {
const QString StandardStream = QStringLiteral("-");
}

void WriteDumpFile(const QString &path, const QByteArray &content, bool force) {
    if (path == StandardStream) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(content) != content.size())
            BadInput(QStringLiteral("Cannot write the dump to standard output"));
        return;
    }
    RefuseOverwrite(path, force);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        BadInput(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

void RefuseOverwrite(const QString &path, bool force) {
    if (path != StandardStream && QFileInfo::exists(path) && !force)
        BadInput(QStringLiteral("%1 exists already; give --force to overwrite it").arg(path));
}

QByteArray DumpJson(const QString &path, const QJsonObject &dump) {
    return QJsonDocument(dump).toJson(path == StandardStream ? QJsonDocument::Compact : QJsonDocument::Indented);
}
