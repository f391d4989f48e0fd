#include "cli/StationLog.h"

#include "cli/ExitCodes.h"
#include "cli/InputFile.h"
#include "cli/OptionNames.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {
enum Field { Time, Uid, Serial, Result, Verified, Reason, Reader, FieldCount };
const QString Ok = QStringLiteral("OK");
const QString Failed = QStringLiteral("FAIL");

// The lock file that says which run holds the log.
QString LockPath(const QString &logPath) {
    return logPath + QStringLiteral(".lock");
}

// A field as CSV writes it: quoted when it holds a comma, a quote or an end of line.
QString CsvField(const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The fields of one CSV line; nothing when a quote is left open.
std::optional<QStringList> CsvFields(const QString &line) {
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
            fields.back() += line[++i];
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields << QString();
        else
            fields.back() += c;
    }
    return quoted ? std::nullopt : std::optional(fields);
}
} // namespace

StationLog::StationLog(const QString &path) : path(path), lock(LockPath(path)), file(path) {
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        BadInput(
            QStringLiteral("%1 is not a regular file: %2 takes a file of its own").arg(path, Opt::Dashed(Opt::Log)));
    Lock();
    if (file.exists())
        Read();
    if (withoutReader)
        AddReaderColumn();
    // Unbuffered, so that a write the disk takes only in part is written on until the system says why it stops.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw CliError(ExitCode::OutputFailure,
                       QStringLiteral("Cannot write the log %1: %2").arg(path, file.errorString()));
    CutUnfinishedRecord();
    if (file.size() == 0)
        Write(QByteArray(Header) + '\n');
}

void StationLog::Lock() {
    lock.setStaleLockTime(0); // a run holds its log as long as it runs; a holder that died leaves no lock
    if (lock.tryLock(0))
        return;
    qint64 pid = 0;
    QString host;
    QString program;
    if (lock.error() == QLockFile::LockFailedError && lock.getLockInfo(&pid, &host, &program))
        BadInput(QStringLiteral("The log %1 is held by another run: %2 (process %3 on %4); one log serves one run at "
                                "a time")
                     .arg(path, program)
                     .arg(pid)
                     .arg(host));
    if (lock.error() == QLockFile::LockFailedError)
        BadInput(QStringLiteral("The log %1 is held by another run (%2)").arg(path, LockPath(path)));
    throw CliError(
        ExitCode::OutputFailure,
        QStringLiteral("Cannot take the log %1: its lock file %2 cannot be written (no permission in its folder, or a "
                       "full disk)")
            .arg(path, LockPath(path)));
}

void StationLog::Read() {
    InputLines lines(path, QStringLiteral("record of a programming log"));
    const std::optional<QString> header = lines.Next();
    if (!header)
        return;
    withoutReader = *header == QLatin1String(HeaderWithoutReader);
    if (*header != QLatin1String(Header) && !withoutReader)
        BadInput(QStringLiteral("%1 is not a programming log: its first line is not \"%2\"")
                     .arg(path, QLatin1String(Header)));
    QFile raw(path);
    const bool endsMidLine = raw.open(QIODevice::ReadOnly) && raw.seek(raw.size() - 1) && raw.read(1) != "\n";
    wholeBytes = raw.size();
    if (endsMidLine && raw.seek(0)) {
        const QByteArray content = raw.readAll();
        wholeBytes = content.lastIndexOf('\n') + 1;
    }

    QStringList records;
    while (const std::optional<QString> line = lines.Next())
        records << *line;
    const qsizetype fieldCount = withoutReader ? Reader : FieldCount;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const std::optional<QStringList> fields = CsvFields(records[i]);
        const bool whole =
            fields && fields->size() == fieldCount && ((*fields)[Result] == Ok || (*fields)[Result] == Failed);
        if (whole && withoutReader)
            oldRecords << records[i];
        if (whole)
            Take(*fields);
        else if (!(endsMidLine && i + 1 == records.size())) // a record cut short by a crash was never counted
            BadInput(QStringLiteral("%1 line %2 is not a record of a programming log").arg(path).arg(i + 2));
    }
}

void StationLog::CutUnfinishedRecord() {
    if (wholeBytes >= file.size())
        return;
    const qint64 cut = file.size() - wholeBytes;
    if (!file.resize(wholeBytes))
        throw CliError(
            ExitCode::OutputFailure,
            QStringLiteral("Cannot cut the unfinished last record off the log %1: %2").arg(path, file.errorString()));
    cutBytes = cut;
}

void StationLog::AddReaderColumn() {
    QByteArray content = QByteArray(Header) + '\n';
    for (const QString &record : std::as_const(oldRecords))
        content += record.toUtf8() + ",\n";
    const qint64 unfinished = file.size() - wholeBytes; // a last record cut short, which the new file leaves out
    QSaveFile upgraded(path);
    if (!upgraded.open(QIODevice::WriteOnly) || upgraded.write(content) != content.size() || !upgraded.commit())
        throw CliError(
            ExitCode::OutputFailure,
            QStringLiteral("Cannot add the reader column to the log %1: %2").arg(path, upgraded.errorString()));
    cutBytes = unfinished;
    wholeBytes = content.size();
    oldRecords.clear();
}

void StationLog::Take(const QStringList &fields) {
    if (fields[Result] != Ok)
        return;
    programmed.insert(fields[Uid]);
    if (!fields[Serial].isEmpty())
        serialsUsed << fields[Serial];
}

void StationLog::Append(const Record &record) {
    const QStringList fields{record.time,     record.uid,    record.serial, record.ok ? Ok : Failed,
                             record.verified, record.reason, record.reader};
    QStringList written;
    for (const QString &field : fields)
        written << CsvField(field);
    Write(written.join(u',').toUtf8() + '\n');
    Take(fields);
}

void StationLog::Write(const QByteArray &bytes) {
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            throw CliError(ExitCode::OutputFailure,
                           QStringLiteral("Cannot write the log %1: %2").arg(path, file.errorString()));
        done += written;
    }
}
