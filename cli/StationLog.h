#pragma once

#include <QFile>
#include <QLockFile>
#include <QSet>
#include <QString>
#include <QStringList>

// The log of a programming run: a CSV file with a header, one record a tag tried, appended and flushed one at
// a time, so that a crash loses at most the record being written. Read again when a run starts on the same file,
// it tells which tags were programmed and which serial numbers they took. One run at a time holds it: a lock file
// beside it (FILE.lock) names the process that does; the run's readers share it.
class StationLog {
public:
    static constexpr const char *Header = "time,identifier,serial,result,verified,reason,reader";
    // The header of a log written before the reader was logged. Such a log is rewritten once with the reader column,
    // empty in its records, through a new file that takes the old one's place only once it is whole.
    static constexpr const char *HeaderWithoutReader = "time,identifier,serial,result,verified,reason";

    struct Record {
        QString time;
        QString uid;
        QString serial; // empty when the run writes none
        bool ok = false;
        QString verified; // the blocks written and read back, as ranges
        QString reason;   // why it failed
        QString reader;   // the port as given
    };

    // Takes the log for this run, reads it, cuts off a last record a crash or a full disk left unfinished, or starts
    // it with its header when it is new or empty. Throws CliError: exit 2 for a file that is no such log or that
    // another run holds, exit 6 when it cannot be written.
    explicit StationLog(const QString &path);

    const QString &Path() const { return path; }
    // How many bytes of an unfinished last record were cut off; 0 when the log ended whole.
    qint64 CutBytes() const { return cutBytes; }
    bool Programmed(const QString &uid) const { return programmed.contains(uid); }
    // The serial numbers of the tags programmed, as the log writes them.
    const QStringList &SerialsUsed() const { return serialsUsed; }

    // Throws CliError (exit 6) when the record cannot be written whole.
    void Append(const Record &record);

private:
    void Lock();
    void Read();
    void CutUnfinishedRecord();
    void AddReaderColumn();
    void Take(const QStringList &fields);
    void Write(const QByteArray &bytes);

    QString path;
    QLockFile lock;
    QFile file;
    QSet<QString> programmed;
    QStringList serialsUsed;
    QStringList oldRecords;     // the whole records of a log without the reader column, as read
    bool withoutReader = false; // the log has no reader column yet
    qint64 wholeBytes = 0;      // up to the end of the last whole line
    qint64 cutBytes = 0;
};
