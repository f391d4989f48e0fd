#pragma once

#include <QByteArray>
#include <QString>

// The whole of a dump or a batch file, or of standard input for "-". Throws CliError (exit 2) when unreadable.
QByteArray ReadInputFile(const QString &path);
