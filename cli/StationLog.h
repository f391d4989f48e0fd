#pragma once

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

// The log of a programming run: a CSV file with a header, one record a tag tried, appended and flushed one at
// a time, so that a crash loses at most the record being written. Read again when a run starts on the same file,
// it tells which tags were programmed and which serial numbers they took.
class StationLog {
public:
    static constexpr const char *Header = "time,identifier,serial,result,verified,reason";

    struct Record {
        QString time;
        QString uid;
        QString serial; // empty when the run writes none
        bool ok = false;
        QString verified; // the blocks written and read back, as ranges
        QString reason;   // why it failed
    };

    // Reads the log, or starts it with its header when it is new or empty. Throws CliError: exit 2 for a file
    // that is no such log, exit 6 when it cannot be written.
    explicit StationLog(const QString &path);

    const QString &Path() const { return path; }
    bool Programmed(const QString &uid) const { return programmed.contains(uid); }
    // The serial numbers of the tags programmed, as the log writes them.
    const QStringList &SerialsUsed() const { return serialsUsed; }

    // Throws CliError (exit 6) when the record cannot be written whole.
    void Append(const Record &record);

private:
    void Read();
    void Take(const QStringList &fields);
    void Write(const QByteArray &bytes);

    QString path;
    QFile file;
    QSet<QString> programmed;
    QStringList serialsUsed;
    bool endsMidLine = false; // the last record was cut short, as by a crash
};
