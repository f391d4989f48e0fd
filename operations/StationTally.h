/*
 * Counts the tags that succeeded, failed or were skipped, words the counts as text or JSON, and
 * adds tallies so that several can be summed.
 */
#pragma once

#include <QJsonObject>
#include <QString>

// What a programming run did so far, on one reader or on all.
struct StationTally {
    int succeeded = 0;
    int failed = 0;
    int skipped = 0;

    int Seen() const { return succeeded + failed + skipped; }
    QString Text() const {
        return QStringLiteral("%1 programmed, %2 failed, %3 skipped").arg(succeeded).arg(failed).arg(skipped);
    }
    QJsonObject Json() const {
        return {{QStringLiteral("succeeded"), succeeded},
                {QStringLiteral("failed"), failed},
                {QStringLiteral("skipped"), skipped}};
    }
    // Tallies of 3, 1, 0 and 2, 0, 4 make 5, 1, 4, so Seen() goes from 4 to 10.
    StationTally &operator+=(const StationTally &other) {
        succeeded += other.succeeded;
        failed += other.failed;
        skipped += other.skipped;
        return *this;
    }
};
