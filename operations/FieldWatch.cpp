/*
 * Polls the reader for what lies in its field. Next() waits out the interval, stamps lastAsked and
 * lets Ask() do one exchange; that stamp is what the next call's wait is measured from, so the
 * time an exchange takes counts towards the interval.
 */
#include "operations/FieldWatch.h"

#include "operations/ExitCodes.h"
#include "operations/Interruption.h"
#include "operations/Session.h"
#include "operations/TagAccess.h"
#include "protocol/CommandSet.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {
using Clock = std::chrono::steady_clock;

// A wait is cut into steps this long at most, so that Ctrl+C is noticed within one.
constexpr std::chrono::milliseconds StopCheckStep{50};

// Waits with the event loop running, so that a lost port is still noticed.
void Pause(std::chrono::milliseconds duration) {
    QEventLoop wait;
    QTimer::singleShot(duration, &wait, &QEventLoop::quit);
    wait.exec();
}
} // namespace

FieldWatch::FieldWatch(Session &session, Kind kind, std::chrono::milliseconds interval)
    : session(session), kind(kind), interval(interval) {}

std::optional<FieldWatch::Identifier> FieldWatch::Next() {
    WaitUntilDue();
    // With a limit of 3, two damaged replies are followed by a new question at once and the third
    // is thrown on. The count is local, so every call starts afresh.
    for (int damaged = 1;; ++damaged) {
        lastAsked = Clock::now();
        try {
            return Ask();
        } catch (const CliError &error) {
            if (error.code != ExitCode::DamagedReply || damaged == MaxDamagedInARow)
                throw;
        }
    }
}

std::optional<FieldWatch::Identifier> FieldWatch::Ask() {
    const std::uint8_t cmd = kind == Kind::Tag ? Cmd::ReadSerial15693 : Cmd::ReadSerial14443;
    const Reply reply = session.Exchange(cmd, {});
    if (reply.status != Status::Ok)
        return std::nullopt;
    if (kind == Kind::Card)
        return reply.payload;
    const Tag15693::Uid uid = TagAccess::UidOf(reply);
    return Identifier(uid.begin(), uid.end());
}

void FieldWatch::WaitUntilDue() const {
    if (!lastAsked)
        return;
    const Clock::time_point due = *lastAsked + interval;
    for (Clock::time_point now = Clock::now(); now < due; now = Clock::now()) {
        Interruption::StopIfRequested();
        // With 130 ms left the steps are about 50, 50 and 30 ms. Rounding up keeps a rest below 1
        // ms from becoming a zero pause and a busy loop.
        Pause(std::min(StopCheckStep, std::chrono::ceil<std::chrono::milliseconds>(due - now)));
    }
}
