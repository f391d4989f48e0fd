#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A command-line program run to its end, timed from just before it is started to its exit as the bench
// sees it, so that process creation, loading and ending are all counted.
struct ProgramRun {
    double seconds = 0;
    QByteArray output; // standard output, unless it went to a file
    QByteArray errors; // standard error
};

// Runs the program to its end, with standard output to outputFile when one is named. Throws, with the
// program's error output, when it does not start, does not end within a minute or ends with a code other
// than 0.
ProgramRun RunProgram(const QString &program, const QStringList &arguments, const QString &outputFile = {});
