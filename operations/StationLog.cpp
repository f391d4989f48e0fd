/*
 * Keeps the programming log, a CSV file that is both the record of finished tags and the memory of
 * earlier runs. Opening it locks the file, reads its records into the sets of tags and serial
 * numbers, brings an older layout up to the present columns, and cuts off an unfinished end. After
 * that each record is written to the file first and then counted in the same sets, by the same
 * method that counts those read.
 */
#include "operations/StationLog.h"

#include "operations/ExitCodes.h"
#include "operations/InputFile.h"

#include <QSaveFile>

#include <algorithm>
#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {
// These index the fields of a split line, so their order must be that of the header and of the
// list in Append. A new column goes last, before FieldCount, because older records are filled up
// at their end.
enum Field { Time, Uid, Serial, Result, Verified, Reason, Reader, MayBeWritten, Message, FieldCount };
const QString Ok = QStringLiteral("OK");
const QString Failed = QStringLiteral("FAIL");

// One field more than there are commas: "a,b,c" has two commas and three fields.
qsizetype FieldsOf(const char *header) {
    return QByteArray(header).count(',') + 1;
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
    // Starting with one empty field makes an empty line one field, and a comma at the end of a
    // line leaves an empty last one.
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes a doubled quote stands for one and must be tested before the closing
        // quote: "a ""b"", c" in quotes is the single field a "b", c.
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
// How many names (hard links) the file has.
#ifdef Q_OS_WIN
qint64 NamesOf(const QFileDevice &file) {
    BY_HANDLE_FILE_INFORMATION information{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    // When the system cannot tell, one name is assumed, so the rewrite is not refused for it.
    return GetFileInformationByHandle(handle, &information) ? information.nNumberOfLinks : 1;
}
#else
qint64 NamesOf(const QFileDevice &file) {
    struct stat status {};
    return fstat(file.handle(), &status) == 0 ? static_cast<qint64>(status.st_nlink) : 1;
}
#endif
} // namespace

StationLog::StationLog(const QString &path) : path(path), file(path) {
    // The lock comes before the reading, so that what is read is not changed by another run that
    // takes the same lock.
    Open();
    Lock();
    Read();
    if (oldFields > 0)
        AddMissingColumns();
    // After an upgrade this finds nothing to cut, as the new file's size is `wholeBytes` already.
    CutUnfinishedRecord();
    // True for a new file, and for one cut back to nothing because its header had no end of line.
    if (file.size() == 0)
        Write(QByteArray(Header) + '\n');
}

// Unbuffered, so that a write the disk takes only in part is written on until the system says why it stops.
void StationLog::Open() {
    // Also called to open the log again after it was replaced, hence the close. Append keeps what
    // the file holds.
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw CliError(ExitCode::OutputFailure,
                       QStringLiteral("Cannot write the log %1: %2").arg(path, file.errorString()));
}

void StationLog::Lock() {
    if (lock.Take(file, path))
        return;
    const QString holder = FileLock::Holder(file);
    BadInput(QStringLiteral("The log %1 is held by another run%2; one log serves one run at a time")
                 .arg(path, holder.isEmpty() ? QString() : QStringLiteral(": ") + holder));
}

void StationLog::Read() {
    InputLines lines(path, QStringLiteral("record of a programming log"));
    const std::optional<QString> header = lines.Next();
    if (!header)
        return;
    const auto older =
        std::ranges::find_if(OlderHeaders, [&](const char *old) { return *header == QLatin1String(old); });
    // Stays 0 for the present header, so a value above 0 marks a log that needs its columns added.
    oldFields = older == OlderHeaders.end() ? 0 : FieldsOf(*older);
    if (*header != QLatin1String(Header) && oldFields == 0)
        BadInput(QStringLiteral("%1 is not a programming log: its first line is not \"%2\"")
                     .arg(path, QLatin1String(Header)));
    QFile raw(path);
    const bool endsMidLine = raw.open(QIODevice::ReadOnly) && raw.seek(raw.size() - 1) && raw.read(1) != "\n";
    wholeBytes = raw.size();
    // The whole part ends after the last end of line. With none in the file, lastIndexOf gives -1
    // and the whole part is 0 bytes.
    if (endsMidLine && raw.seek(0)) {
        const QByteArray content = raw.readAll();
        wholeBytes = content.lastIndexOf('\n') + 1;
    }

    QStringList records;
    while (const std::optional<QString> line = lines.Next())
        records << *line;
    const qsizetype fieldCount = oldFields > 0 ? oldFields : qsizetype{FieldCount};
    for (qsizetype i = 0; i < records.size(); ++i) {
        const std::optional<QStringList> fields = CsvFields(records[i]);
        // The number of fields is tested first, as it makes the index Result valid.
        const bool whole =
            fields && fields->size() == fieldCount && ((*fields)[Result] == Ok || (*fields)[Result] == Failed);
        if (whole && oldFields > 0)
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

// On Windows no file that is open can be replaced: the lock is let go for the moment of the replace, and a run that
// takes the log meanwhile leaves this one without it (exit 2). Elsewhere the new file is locked before it takes the
// old one's place, which stays locked until then.
void StationLog::AddMissingColumns() {
    if (const qint64 names = NamesOf(file); names > 1)
        BadInput(QStringLiteral("The log %1 has %2 names (hard links), and is rewritten once with new columns: the "
                                "new file would take this name alone, and leave the old log under the others. Give it "
                                "one name for this run")
                     .arg(path)
                     .arg(names));
    QByteArray content = QByteArray(Header) + '\n';
    // Each comma adds one empty field at the end: a record of 7 fields would get two, to make 9.
    const QByteArray missing(FieldCount - oldFields, ',');
    for (const QString &record : std::as_const(oldRecords))
        content += record.toUtf8() + missing + '\n';
    const qint64 unfinished = file.size() - wholeBytes; // a last record cut short, which the new file leaves out
    // Writes to a temporary file that takes the log's place only on commit, so a failure before
    // that leaves the old log as it was.
    QSaveFile upgraded(path);
    FileLock newLock;
    bool replaced = upgraded.open(QIODevice::WriteOnly) && upgraded.write(content) == content.size();
#ifdef Q_OS_WIN
    file.close();
    lock = FileLock();
    replaced = replaced && upgraded.commit();
#else
    replaced = replaced && newLock.Take(upgraded, path) && upgraded.commit();
#endif
    if (!replaced)
        throw CliError(
            ExitCode::OutputFailure,
            QStringLiteral("Cannot add the new columns to the log %1: %2").arg(path, upgraded.errorString()));
    // Until it is opened again, `file` does not stand for the new log: appended records would miss
    // it.
    Open();
#ifdef Q_OS_WIN
    Lock();
#else
    lock = std::move(newLock);
#endif
    // Set here because the cut that follows in the constructor will find no unfinished end to
    // count.
    cutBytes = unfinished;
    wholeBytes = content.size();
    oldRecords.clear();
}

void StationLog::Take(const QStringList &fields) {
    const QString &uid = fields[Uid];
    const QString &serial = fields[Serial];
    // A serial number counts as used whether its tag was programmed or failed.
    if (!serial.isEmpty())
        serialsUsed << serial;
    if (fields[Result] == Ok) {
        programmed.insert(uid);
        // Success settles what the tag holds, so what its failed attempts left here goes first,
        // even when no serial number was written this time.
        serialsHeld.remove(uid);
        if (serial.isEmpty())
            return;
        serialsVerified.insert(serial);
        // A verified number belongs to this tag alone. If tag A failed with 5 and tag B then
        // succeeds with 5, A's entry goes and B holds 5; a later failure with 5 changes nothing.
        serialsHeld.removeIf([&serial](const auto &held) { return held.value() == serial; });
        serialsHeld.insert(uid, serial);
    } else if (!serial.isEmpty() && !serialsVerified.contains(serial)) {
        serialsHeld.insert(uid, serial);
    }
}

void StationLog::Append(const Record &record) {
    const QStringList fields{record.time,     record.uid,    record.serial, record.ok ? Ok : Failed,
                             record.verified, record.reason, record.reader, record.mayBeWritten,
                             record.message};
    QStringList written;
    for (const QString &field : fields)
        written << CsvField(field);
    // Written before it is counted: when the write throws, the tag and its serial number do not
    // enter the sets.
    Write(written.join(u',').toUtf8() + '\n');
    Take(fields);
}

void StationLog::Write(const QByteArray &bytes) {
    // A write may take only some of the bytes, and the loop goes on from there. Taking none counts
    // as a failure, since the loop would otherwise never end.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            throw CliError(ExitCode::OutputFailure,
                           QStringLiteral("Cannot write the log %1: %2").arg(path, file.errorString()));
        done += written;
    }
}
