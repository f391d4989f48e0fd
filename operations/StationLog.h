#pragma once

#include "operations/FileLock.h"
#include "operations/StationRecords.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

class QFileDevice;

// The log of a programming run: a CSV file with a header, one record a tag tried, appended and flushed one at
// a time, so that a crash loses at most the record being written. Read again when a run starts on the same file,
// it tells which tags were programmed and which serial numbers are used. One run at a time holds it: the file itself
// is locked, and a second run is told the process that holds it; the run's readers share it.
class StationLog : public StationRecords {
public:
    static constexpr const char *Header = "time,identifier,serial,result,verified,reason,reader,mayBeWritten,message";
    // The headers of logs written before the reader, the blocks that may be written, then the message were logged.
    // Such a log is rewritten once with the columns it lacks, empty in its records, through a new file that takes the
    // old one's place only once it is whole.
    static constexpr std::array<const char *, 3> OlderHeaders{
        "time,identifier,serial,result,verified,reason", "time,identifier,serial,result,verified,reason,reader",
        "time,identifier,serial,result,verified,reason,reader,mayBeWritten"};

    // Takes the log for this run, reads it, cuts off a last record a crash or a full disk left unfinished, or starts
    // it with its header when it is new or empty. Throws CliError: exit 2 for a file that is no such log or that
    // another run holds, exit 6 when it cannot be written.
    explicit StationLog(const QString &path);

    const QString &Path() const { return path; }
    // How many bytes of an unfinished last record were cut off; 0 when the log ended whole.
    qint64 CutBytes() const { return cutBytes; }
    bool Programmed(const QString &uid) const override { return programmed.contains(uid); }
    // The serial numbers used, as the log writes them: by the tags programmed, and by the tags that failed with
    // their number's block written or maybe written.
    const QStringList &SerialsUsed() const { return serialsUsed; }
    // By identifier, the serial number a tag may hold: the number of its last record, where no other tag was
    // programmed with it.
    const QHash<QString, QString> &SerialsHeld() const { return serialsHeld; }

    // Throws CliError (exit 6) when the record cannot be written whole.
    void Append(const Record &record) override;

private:
    void Open();
    void Lock();
    void Read();
    void CutUnfinishedRecord();
    void AddMissingColumns();
    void Take(const QStringList &fields);
    void Write(const QByteArray &bytes);

    QString path;
    QFile file;
    FileLock lock;
    QSet<QString> programmed;
    QStringList serialsUsed;
    QSet<QString> serialsVerified;
    QHash<QString, QString> serialsHeld;
    QStringList oldRecords;  // the whole records of a log with an older header, as read
    qsizetype oldFields = 0; // their number of fields; 0 when the log has the current header
    qint64 wholeBytes = 0;   // up to the end of the last whole line
    qint64 cutBytes = 0;
};
