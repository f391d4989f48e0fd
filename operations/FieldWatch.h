#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class Session;

// What is in the reader's field, asked again and again: the tag's identifier (A4) or the card's serial number
// (A1). A failure status means that nothing is in the field. A damaged reply says nothing either way, so the
// question is asked again; only a few in a row, or no reply at all, end the watch with the session's error.
class FieldWatch {
public:
    enum class Kind { Tag, Card };
    using Identifier = std::vector<std::uint8_t>;

    static constexpr std::chrono::milliseconds DefaultInterval{200};
    static constexpr int MaxDamagedInARow = 3;

    FieldWatch(Session &session, Kind kind, std::chrono::milliseconds interval);

    // Asks once, as soon as one interval has passed since the last question began.
    std::optional<Identifier> Next();

private:
    std::optional<Identifier> Ask();
    void WaitUntilDue() const;

    Session &session;
    Kind kind;
    std::chrono::milliseconds interval;
    std::optional<std::chrono::steady_clock::time_point> lastAsked;
};
