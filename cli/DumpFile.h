#pragma once

#include <QByteArray>
#include <QString>

// Dump files: "-" is standard output or input. A file is written to a temporary file in the same folder
// and renamed into place only when complete; an existing file is kept unless `force`. Failures throw
// CliError (exit 2).
void WriteDumpFile(const QString &path, const QByteArray &content, bool force);
QByteArray ReadDumpFile(const QString &path);
