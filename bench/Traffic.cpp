/*
 * Tallies requests and bytes by command, either from the frames of a trace or from sizes handed to
 * Add, so that two tallies can be summed, compared and printed. Bytes without a command are kept
 * apart but count towards the total.
 */
#include "Traffic.h"

#include "protocol/CommandTable.h"

// A command that this tally lacks is first created with zero counts by the map's operator[].
Traffic &Traffic::operator+=(const Traffic &other) {
    for (const auto &[cmd, count] : other.byCommand) {
        byCommand[cmd].requests += count.requests;
        byCommand[cmd].bytes += count.bytes;
    }
    unnamedBytes += other.unnamedBytes;
    return *this;
}

void Traffic::Add(std::uint8_t cmd, std::size_t requestBytes, std::size_t replyBytes) {
    Count &count = byCommand[cmd];
    ++count.requests;
    count.bytes += requestBytes + replyBytes;
}

std::size_t Traffic::Bytes() const {
    std::size_t bytes = unnamedBytes;
    for (const auto &[cmd, count] : byCommand)
        bytes += count.bytes;
    return bytes;
}

std::string Traffic::Text() const {
    std::string text;
    for (const auto &[cmd, count] : byCommand)
        text += (text.empty() ? "" : ", ") + CommandTable::CodeText(cmd) + " ×" + std::to_string(count.requests);
    if (unnamedBytes > 0)
        text += ", " + std::to_string(unnamedBytes) + " bytes of no command";
    return text + ": " + std::to_string(Bytes()) + " bytes";
}

Traffic TrafficOf(const std::vector<TracedFrame> &frames) {
    Traffic traffic;
    for (const TracedFrame &frame : frames) {
        if (!frame.cmd) {
            traffic.unnamedBytes += frame.wireBytes;
            continue;
        }
        Traffic::Count &count = traffic.byCommand[*frame.cmd];
        // Only the sent frame counts as a request, while both directions add bytes: a 6-byte
        // request and a 20-byte reply make one request of 26 bytes.
        count.requests += frame.sent ? 1 : 0;
        count.bytes += frame.wireBytes;
    }
    return traffic;
}
