#include "cli/commands/DumpFile.h"

#include "cli/parsing/CommandCall.h"
#include "cli/parsing/HexArgument.h"
#include "cli/parsing/OptionNames.h"
#include "dumps/DumpError.h"
#include "dumps/DumpFormats.h"
#include "operations/ExitCodes.h"
#include "operations/InputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
namespace fs = std::filesystem;

// As any program creates a file: the user's umask takes away what others may not do.
constexpr QFileDevice::Permissions NewFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                        QFileDevice::ReadOther | QFileDevice::WriteOther;

enum class Target { NewFile, ExistingFile, Link, Stream };

[[noreturn]] void CannotWrite(const QString &path, const QString &reason) {
    throw CliError(ExitCode::OutputFailure, QStringLiteral("Cannot write %1: %2").arg(path, reason));
}

QString Reason(const std::error_code &error) {
    return QString::fromStdString(error.message());
}

// /dev/stdout, /dev/fd/1, /proc/self/fd/1: links to a file some program holds open, which lie in or lead into
// the process file system. Replacing such a link would take the name from every program on the machine.
bool NamesAnOpenFile(const QString &path) {
    const QString processFiles = QStringLiteral("/proc/");
    const QFileInfo link(path);
    return link.symLinkTarget().startsWith(processFiles) ||
           (link.absoluteDir().canonicalPath() + u'/').startsWith(processFiles);
}

// What the path names, without following a link at its end; throws CliError when the dump may not go there.
Target TargetOf(const QString &path, bool force) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(QFileInfo(path).filesystemFilePath(), error).type();
    switch (type) {
    case fs::file_type::not_found:
        return Target::NewFile;
    case fs::file_type::regular:
        if (!force)
            BadInput(QStringLiteral("%1 exists already; give %2 to overwrite it").arg(path, Opt::Dashed(Opt::Force)));
        if (!QFileInfo(path).isWritable()) // the rename would replace it all the same
            CannotWrite(path, QStringLiteral("the file is read-only"));
        return Target::ExistingFile;
    case fs::file_type::symlink:
        if (NamesAnOpenFile(path))
            BadInput(QStringLiteral("%1 stands for a file a program holds open, such as its standard output; give - "
                                    "for standard output")
                         .arg(path));
        if (!force)
            BadInput(QStringLiteral("%1 is a symbolic link; give %2 to replace the link itself")
                         .arg(path, Opt::Dashed(Opt::Force)));
        if (const QFileInfo pointedTo(path); pointedTo.exists() && !pointedTo.isFile())
            BadInput(QStringLiteral("%1 is a symbolic link to something other than a file; name that itself, "
                                    "or - for standard output")
                         .arg(path));
        return Target::Link;
    case fs::file_type::character:
    case fs::file_type::fifo:
        if (!force)
            BadInput(QStringLiteral("%1 is a device or FIFO; give %2 to write the dump into it")
                         .arg(path, Opt::Dashed(Opt::Force)));
        return Target::Stream;
    case fs::file_type::none:
        CannotWrite(path, Reason(error));
    default:
        BadInput(QStringLiteral("%1 is a folder, block device or socket; a dump goes to a file, a character device "
                                "or a FIFO")
                     .arg(path));
    }
}

void WriteAll(QFileDevice &file, const QString &path, const QByteArray &content) {
    if (file.write(content) != content.size() || !file.flush())
        CannotWrite(path, file.errorString());
}

// Some file systems report a full disk or a failed write only when the data goes from memory to the disk.
void SyncToDisk(QFileDevice &file, const QString &path) {
#ifdef Q_OS_WIN
    const bool synced = _commit(file.handle()) == 0;
#else
    const bool synced = ::fsync(file.handle()) == 0;
#endif
    if (!synced)
        CannotWrite(path, Reason(std::error_code(errno, std::generic_category())));
}

// The content goes to a temporary file beside the path and takes the path's name only once it is on the disk.
// A rename replaces the name itself: a link, not what it points to.
void ReplaceWhole(const QString &path, const QByteArray &content, std::optional<QFileDevice::Permissions> kept) {
    const QFileInfo target(path);
    QFile temporary(
        target.dir().filePath(QStringLiteral(".quorvan-dump-%1.part")
                                  .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))));
    if (!temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly, NewFilePermissions))
        CannotWrite(path, temporary.errorString());
    // QFile::remove() would keep the file when closing it fails to flush what a full disk did not take.
    auto removeTemporary = qScopeGuard([&temporary] {
        temporary.close();
        QFile::remove(temporary.fileName());
    });
    if (kept && !temporary.setPermissions(*kept))
        CannotWrite(path, temporary.errorString());
    WriteAll(temporary, path, content);
    SyncToDisk(temporary, path);
    temporary.close();

    std::error_code error;
    fs::rename(QFileInfo(temporary.fileName()).filesystemFilePath(), target.filesystemFilePath(), error);
    if (error)
        CannotWrite(path, Reason(error));
    removeTemporary.dismiss();
}

// Opens the device or FIFO without following a link or truncating anything, and makes sure it still is one:
// the name may have been given to something else since it was looked at.
void OpenStream(QFile &stream, const QString &path) {
#ifdef Q_OS_WIN
    stream.setFileName(path);
    if (!stream.open(QIODevice::WriteOnly | QIODevice::ExistingOnly))
        CannotWrite(path, stream.errorString());
#else
    const int handle = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        CannotWrite(path, Reason(std::error_code(errno, std::generic_category())));
    struct stat status {};
    if (::fstat(handle, &status) != 0 || !(S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
        ::close(handle);
        CannotWrite(path, QStringLiteral("it is no longer a device or FIFO"));
    }
    if (!stream.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        CannotWrite(path, stream.errorString());
    }
#endif
}

void WriteIntoStream(const QString &path, const QByteArray &content) {
    QFile stream;
    OpenStream(stream, path);
    WriteAll(stream, path, content);
}
} // namespace

bool IsStandardOutput(const QString &path) {
    return path == StandardStream;
}

void CheckDumpTarget(const QString &path, bool force) {
    if (IsStandardOutput(path))
        return;
    if (const std::optional<QString> refused = NameRefusesDumps(path))
        BadInput(QStringLiteral("%1: %2").arg(path, *refused));
    TargetOf(path, force);
}

void WriteDumpFile(const QString &path, const QByteArray &content, bool force) {
    switch (TargetOf(path, force)) {
    case Target::NewFile:
    case Target::Link:
        ReplaceWhole(path, content, std::nullopt);
        return;
    case Target::ExistingFile:
        ReplaceWhole(path, content, QFile::permissions(path));
        return;
    case Target::Stream:
        WriteIntoStream(path, content);
        return;
    }
}

void CarryDump(CommandResult &result, const QJsonObject &dump) {
    result.json.insert(QStringLiteral("dump"), dump);
    result.lines << QString::fromUtf8(QJsonDocument(dump).toJson(QJsonDocument::Compact));
}

namespace {
[[noreturn]] void BadFile(const QString &path, const DumpError &error) {
    BadInput(path == StandardStream ? error.message : QStringLiteral("%1: %2").arg(path, error.message));
}

template <typename Decode> auto Load(const QString &path, Decode decode) {
    const QByteArray content = ReadInputFile(path);
    try {
        return decode(path, content);
    } catch (const DumpError &error) {
        BadFile(path, error);
    }
}
} // namespace

TagDump LoadTagDump(const QString &path) {
    return Load(path, DecodeTagDump);
}

CardDump LoadCardDump(const QString &path) {
    return Load(path, DecodeCardDump);
}

AnyDump LoadDump(const QString &path, std::optional<DumpFormat> format) {
    return Load(path,
                [format](const QString &name, const QByteArray &content) { return DecodeDump(name, content, format); });
}

QByteArray EncodeForFile(const QString &path, const AnyDump &dump, std::optional<DumpFormat> format) {
    try {
        return EncodeDump(path, dump, format);
    } catch (const DumpError &error) {
        BadFile(path, error);
    }
}

std::optional<std::uint8_t> FillOption(const CommandCall &call) {
    if (!call.Has(Opt::Fill))
        return std::nullopt;
    return HexArgument<1>(Opt::Dashed(Opt::Fill), call.Value(Opt::Fill)).front();
}

std::optional<DumpFormat> FormatOption(const CommandCall &call, const QString &option) {
    if (!call.Has(option))
        return std::nullopt;
    return DumpFormatNamed(call.Value(option)); // the parser took only a format's name
}

void JudgeZeroKeysA(const CommandCall &call, CardDump &dump) {
    if (!call.Has(Opt::ZeroKeyAIsReal))
        dump.ForgetZeroKeysA();
}
