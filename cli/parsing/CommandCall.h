#pragma once

#include "link/PortAddress.h"
#include "protocol/LineSpeeds.h"
#include "protocol/WireTime.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// The environment variable that names the serial device when --port does not.
inline constexpr QLatin1String PortVariable("QUORVAN_PORT");

// How long to wait for a reply at the given speed: the longest reply's wire time plus the board's margin.
inline int DefaultTimeoutMs(int baud) {
    return static_cast<int>(WireTime::ReplyTimeLimit(baud).count());
}

// The global options, before the command or after its name.
struct GlobalOptions {
    static constexpr int DefaultBaud = LineSpeeds::Default;

    QList<PortAddress> ports; // one a reader; program and watch take several, other commands one
    int baud = DefaultBaud;
    int timeoutMs = 0; // the default worked out from the speed unless --timeout was given
    bool json = false;
    bool trace = false;
    bool noConnect = false;
    QStringList command; // the command's name and its arguments

    // The ports as given, the readers' names.
    QStringList PortNames() const {
        QStringList names;
        for (const PortAddress &port : ports)
            names << port.text;
        return names;
    }
};

// One command with its own options and arguments, as typed on the command line or in a batch file.
struct CommandCall {
    QString name;
    QStringList arguments;          // positional
    QHash<QString, QString> values; // options with a value, by long name
    QSet<QString> flags;            // options without one
    // Options with a value, by long name, in the order typed: an option given several times is there each time.
    QList<std::pair<QString, QString>> ordered;

    QString Value(const QString &option) const { return values.value(option); }
    bool Has(const QString &option) const { return values.contains(option) || flags.contains(option); }
};
