#include "cli/output/StandardStreams.h"

#include <QFile>

#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {
// Pipes and files get the UTF-8 bytes as they are.
std::optional<QString> WriteBytes(FILE *stream, const QByteArray &bytes) {
    QFile file;
    if (file.open(stream, QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush())
        return std::nullopt;
    return file.errorString();
}

#ifdef Q_OS_WIN
// A Windows console shows bytes in its code page (936 on a Chinese Windows, 437 or 850 on others), where UTF-8 comes
// out garbled; given UTF-16 with WriteConsoleW it shows the characters whatever the code page. SetConsoleOutputCP
// would change the user's console for after the program too.
HANDLE ConsoleOf(FILE *stream) {
    const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// The C runtime's text mode wrote each line end to the console as CR LF: so does this.
std::optional<QString> WriteToConsole(HANDLE console, const QByteArray &utf8) {
    const QString text = QString::fromUtf8(utf8).replace(u'\n', QStringLiteral("\r\n"));
    const auto *characters = reinterpret_cast<const wchar_t *>(text.utf16());
    for (qsizetype written = 0; written < text.size();) {
        DWORD count = 0;
        if (!WriteConsoleW(console, characters + written, static_cast<DWORD>(text.size() - written), &count, nullptr))
            return qt_error_string(static_cast<int>(GetLastError()));
        if (count == 0)
            return QStringLiteral("the console took none of the text");
        written += count;
    }
    return std::nullopt;
}
#endif

std::optional<QString> Write(FILE *stream, const QByteArray &utf8) {
#ifdef Q_OS_WIN
    if (const HANDLE console = ConsoleOf(stream))
        return WriteToConsole(console, utf8);
#endif
    return WriteBytes(stream, utf8);
}
} // namespace

void WriteToStandardOutput(const QByteArray &text) {
    if (const std::optional<QString> failure = Write(stdout, text))
        throw StandardOutputFailure(*failure);
}

void WriteLineToStandardError(const QString &line) {
    Write(stderr, line.toUtf8() + '\n');
}
