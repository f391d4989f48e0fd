#include "operations/InputFile.h"

#include "operations/ExitCodes.h"

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {
// Standard input by its descriptor, not its C stream: lines read from a C stream end at a NUL byte.
constexpr int StandardInput = 0;

bool OpenStandardInput(QFile &file) {
#ifdef Q_OS_WIN
    // In the C runtime's text mode lines lose characters when read one after the other; CRLF ends are taken off
    // where the lines are split.
    _setmode(StandardInput, _O_BINARY);
#endif
    return file.open(StandardInput, QIODevice::ReadOnly);
}

void Open(QFile &file, const QString &path) {
    const bool opened = path == StandardStream ? OpenStandardInput(file) : file.open(QIODevice::ReadOnly);
    if (!opened)
        BadInput(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
}

[[noreturn]] void ReadFailed(const QString &path, const QFile &file) {
    BadInput(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
}
} // namespace

QByteArray ReadInputFile(const QString &path) {
    QFile file(path);
    Open(file, path);
    QByteArray content;
    for (;;) {
        const QByteArray piece = file.read(MaxDumpFileBytes + 1 - content.size());
        if (file.error() != QFileDevice::NoError)
            ReadFailed(path, file);
        if (piece.isEmpty())
            return content;
        content += piece;
        if (content.size() > MaxDumpFileBytes)
            BadInput(
                QStringLiteral("%1 is larger than %2 bytes: no dump is that large").arg(path).arg(MaxDumpFileBytes));
    }
}

InputLines::InputLines(const QString &path, const QString &holds) : path(path), holds(holds) {
    file.setFileName(path);
    Open(file, path);
}

std::optional<QString> InputLines::Next() {
    // One byte beyond the longest line, and its end of line, tells a line that is too long.
    QByteArray line = file.readLine(MaxBatchLineBytes + 2);
    if (file.error() != QFileDevice::NoError)
        ReadFailed(path, file);
    if (line.isEmpty())
        return std::nullopt;
    ++number;
    if (line.endsWith('\n'))
        line.chop(line.endsWith("\r\n") ? 2 : 1);
    if (line.size() > MaxBatchLineBytes)
        BadInput(QStringLiteral("Line %1 of %2 is longer than %3 bytes: no %4 is that long")
                     .arg(number)
                     .arg(path)
                     .arg(MaxBatchLineBytes)
                     .arg(holds));
    return QString::fromUtf8(line);
}
