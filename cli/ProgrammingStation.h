#pragma once

#include "cli/SerialNumbers.h"
#include "cli/SharedRun.h"
#include "cli/StationLog.h"
#include "operations/FieldWatch.h"
#include "operations/Programmer.h"
#include "operations/StationTally.h"

#include <QHash>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// One programming run: the template, the serial numbers, the log, and the readers' fields they are written to. The
// serial numbers, the count and the log are shared by the readers, each number taken by one tag at a time and kept
// by a tag that may hold it.
class ProgrammingStation : public SharedRun {
public:
    // Checks the template and the options, and opens the log; throws CliError.
    ProgrammingStation(const CommandCall &call, std::chrono::milliseconds interval, const QStringList &ports,
                       const Events &events);

    // Programs the tags put on the reader until the run is over: `count` succeeded, the serial numbers are used up,
    // or the log failed.
    void RunReader(const QString &port, Session &session) override;

    // What the run did, on each reader when there are several; a log that failed or a reader that failed is the
    // run's failure.
    CommandResult Summary(std::optional<ExitCode> stop) const;

    // A log that could not take a record ends the run with its error.
    const std::optional<CliError> &LogFailure() const { return logFailure; }
    bool AnySeen() const;

private:
    using Identifier = FieldWatch::Identifier;
    enum class Turn { Skip, Wait, Program };

    void OpenLog(const QString &path);
    QString IdentifierKey() const;
    bool Over() const;
    bool Take(const QString &port, Session &session, const Identifier &identifier);
    Turn Begin(const QString &port, const QString &uidText, std::optional<std::uint64_t> &serial);
    void Program(const QString &port, Session &session, const Identifier &identifier,
                 const std::optional<std::uint64_t> &number);
    void End(const QString &port, const StationLog::Record &record, const std::optional<std::uint64_t> &number,
             const Programmer::Outcome &outcome);
    void Settle(const StationLog::Record &record, std::uint64_t number, const Programmer::Outcome &outcome);
    void UsedUp();
    int Succeeded() const;
    bool AppendToLog(const StationLog::Record &record, const Programmer::Outcome &outcome);
    CommandResult Report(const StationLog::Record &record, const Programmer::Outcome &outcome) const;
    void AddEachReader(QStringList &lines, QJsonObject &json) const;

    std::unique_ptr<Programmer> programmer;
    std::optional<SerialNumbers> serials;
    int count;
    bool again;
    std::chrono::milliseconds interval;
    std::optional<StationLog> log;
    std::optional<CliError> logFailure;
    QHash<QString, StationTally> tallies; // by port
    QHash<QString, std::uint64_t> held;   // by identifier, the serial number a tag that failed may hold
    int inFlight = 0;                     // tags being programmed
    QString lastSerial;                   // as the last tag programmed took it
};
