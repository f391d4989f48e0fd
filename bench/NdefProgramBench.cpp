/*
 * Programs tags with a URI message at two line speeds and holds the traced traffic against a
 * computed expectation. MeasureAt has TagByTag do one run per speed, then works out for each tag
 * the least traffic plus what is read before writing, and counts the tags whose trace equals that
 * sum. Times and byte counts are reduced to medians over the tags.
 */
#include "NdefProgramBench.h"

#include "NdefTraffic.h"
#include "StationTiming.h"
#include "Statistics.h"
#include "TagByTag.h"
#include "ndef/NdefMessage.h"
#include "ndef/RecordTypes.h"
#include "protocol/CommandSet.h"

#include <array>

using namespace StationTiming;

namespace {
constexpr std::array Speeds{19200, 57600};

// The message the nth tag must get, made here from the template rather than taken from quorvan-cli.
Bytes TagMessage(int tag) {
    // Serial and identifier both depend on the tag's number, so each tag has a message of its own
    // to be checked against.
    const QString uri = QString::fromLatin1(NdefUriTemplate)
                            .replace(QStringLiteral("{serial}"), TagByTag::SerialText(tag))
                            .replace(QStringLiteral("{uid}"), TagUid(tag));
    return NdefMessage::Encode({RecordTypes::Uri(uri.toStdString())});
}

// Median works on doubles; the cast back drops any fraction, so 11.5 bytes become 11.
template <typename Value> std::size_t MedianOf(const std::vector<Value> &values) {
    return static_cast<std::size_t>(Median(std::vector<double>(values.begin(), values.end())));
}

NdefProgramFigures MeasureAt(int baud) {
    // A board of its own for each speed, so that no tag memory carries over from the run before.
    ControlledBoard board;
    const TagByTag::Run run =
        TagByTag::Program(board, baud,
                          {QStringLiteral("--ndef-uri"), QString::fromLatin1(NdefUriTemplate),
                           QStringLiteral("--serial-start"), QString::number(TagByTag::SerialStart)},
                          ControlledBoard::Memory::Blank);

    NdefProgramFigures figures{.baud = baud, .tags = TagByTag::Tags, .intervalSeconds = Seconds(PollInterval)};
    std::vector<double> exchanges;
    std::vector<std::size_t> least;
    std::vector<std::size_t> readBefore;
    std::vector<std::size_t> traced;
    for (int tag = 0; tag < TagByTag::Tags; ++tag) {
        const std::vector<TracedFrame> &frames = run.framesPerTag[static_cast<std::size_t>(tag)];
        const NdefTraffic computed =
            LeastNdefTraffic(TagUid(tag), TagMessage(tag), Tag15693::DefaultBlockCount * Tag15693::BlockSize);
        Traffic expected = computed.least;
        // Reads made before writing are not part of the least traffic, but they do appear in the
        // trace, so they are added before the comparison.
        expected += computed.readBefore;
        const Traffic trace = TrafficOf(frames);
        if (trace == expected)
            ++figures.tagsAsComputed;
        else if (figures.difference.empty())
            figures.difference = "tag " + TagUid(tag).toStdString() + ": trace " + trace.Text() +
                                 "; least and read before writing " + expected.Text();
        // Overwritten for each tag, so the figures end up with the values of the last one.
        figures.messageBytes = computed.messageBytes;
        figures.blocks = computed.blocks;
        // From the first traced frame to the last, which needs at least one frame for the tag.
        // This leaves out the time before and after the exchange that tagSeconds may hold.
        exchanges.push_back(frames.back().seconds - frames.front().seconds);
        least.push_back(computed.least.Bytes());
        readBefore.push_back(computed.readBefore.Bytes());
        traced.push_back(trace.Bytes());
    }
    figures.tagSeconds = Median(run.tagSeconds);
    figures.exchangeSeconds = Median(exchanges);
    figures.leastBytes = MedianOf(least);
    figures.readBeforeBytes = MedianOf(readBefore);
    figures.tracedBytes = MedianOf(traced);
    return figures;
}
} // namespace

std::vector<NdefProgramFigures> MeasureNdefProgram() {
    std::vector<NdefProgramFigures> figures;
    for (const int baud : Speeds)
        figures.push_back(MeasureAt(baud));
    return figures;
}
