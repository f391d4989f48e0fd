#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// Starts window programs the same way, so that their figures compare: on the offscreen platform (by
// environment and by the -platform option), each with the same scratch home, configuration, cache and
// runtime folders, so that nothing the user stored counts.
class OffscreenLauncher {
public:
    enum class Output { Discard, Read };

    OffscreenLauncher();

    // Starts the program; throws when it does not start.
    void Start(QProcess &process, const QString &program, const QStringList &arguments,
               Output output = Output::Discard) const;

    // Ends a started program, forcibly if it does not end when asked.
    static void Stop(QProcess &process);

private:
    QTemporaryDir home;
    QProcessEnvironment environment;
};
