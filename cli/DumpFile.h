#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Dump files: "-" is standard output or input. A file is written to a temporary file in the same folder
// and renamed into place only when complete; an existing file is kept unless `force`. Failures throw
// CliError (exit 2).
void WriteDumpFile(const QString &path, const QByteArray &content, bool force);
// Throws CliError (exit 2) when the file exists and `force` is not given: checked before a dump starts.
void RefuseOverwrite(const QString &path, bool force);
// JSON for a file is indented; on standard output it takes one line, as every other result does.
QByteArray DumpJson(const QString &path, const QJsonObject &dump);
