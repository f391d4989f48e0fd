#pragma once

#include "dumps/DumpFormats.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// Files the program reads, "-" being standard input. Every read is bounded by what a command could need,
// so that an endless input (/dev/zero) is refused at once instead of filling the memory. Failures throw
// CliError (exit 2) naming the file.

// Given for a file, "-" stands for standard input or output.
inline constexpr QLatin1String StandardStream("-");

// The longest batch line taken: many times the longest command.
inline constexpr qint64 MaxBatchLineBytes = 4096;

// The whole of a dump file.
QByteArray ReadInputFile(const QString &path);

// The lines of a batch file or a log, read one at a time as they come.
class InputLines {
public:
    // `holds` names what a line is, for the message about one too long: "command", "record of a log".
    explicit InputLines(const QString &path, const QString &holds = QStringLiteral("command"));

    // The next line without its end of line; nothing at the end of the file.
    std::optional<QString> Next();
    // The number of the line Next() returned last, counting from 1.
    int Number() const { return number; }

private:
    QString path;
    QString holds;
    QFile file;
    int number = 0;
};
