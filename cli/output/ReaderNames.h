#pragma once

#include "cli/output/CommandResult.h"

#include <QStringList>

// Several readers tell their lines apart by the port each was given; a single one's lines are as they always were.
class ReaderNames {
public:
    explicit ReaderNames(const QStringList &ports) : ports(ports) {}

    bool Several() const { return ports.size() > 1; }
    CommandResult Named(CommandResult event, const QString &port) const {
        if (!Several())
            return event;
        event.json.insert(QStringLiteral("reader"), port);
        for (QString &line : event.lines)
            line = port + QStringLiteral(": ") + line;
        return event;
    }

    const QStringList ports; // in the order given
};
