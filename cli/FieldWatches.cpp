#include "cli/FieldWatches.h"

#include "cli/HexArgument.h"

void FieldWatches::RunReader(const QString &port, Session &session) {
    FieldWatch field(session, kind, interval);
    std::optional<FieldWatch::Identifier> present;
    while (!Abandoned()) {
        const std::optional<FieldWatch::Identifier> now = field.Next();
        if (now == present)
            continue;
        const std::lock_guard lock(mutex);
        if (present)
            Tell(Event(QStringLiteral("left"), *present), port);
        if (now) {
            Tell(Event(QStringLiteral("arrived"), *now), port);
            ++arrivals;
        }
        present = now;
    }
}

CommandResult FieldWatches::Summary(std::optional<ExitCode> stop) const {
    const std::lock_guard lock(mutex);
    const std::optional<CliError> failure = FirstFailure();
    return {{{QStringLiteral("arrivals"), arrivals}}, {}, failure ? failure->code : stop.value_or(ExitCode::Success)};
}

bool FieldWatches::Abandoned() const {
    const std::lock_guard lock(mutex);
    return over;
}

CommandResult FieldWatches::Event(const QString &what, const FieldWatch::Identifier &identifier) const {
    const QString time = Now();
    const QString id = HexText(identifier);
    return {{{QStringLiteral("time"), time},
             {QStringLiteral("event"), what},
             {kind == FieldWatch::Kind::Tag ? QStringLiteral("uid") : QStringLiteral("serial"), id}},
            {QStringLiteral("%1 %2 %3").arg(time, what, id)}};
}
