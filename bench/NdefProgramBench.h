#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct NdefProgramFigures {
    int baud = 0;
    int tags = 0;               // the times and sizes are medians over them
    double intervalSeconds = 0; // how often quorvan-cli asks what is in the field
    // From the control line that put the tag in the field to quorvan-cli's OK line for it, as the bench sees them.
    double tagSeconds = 0;
    // From the poll that found the tag to the last block read back, as quorvan-cli's trace times them.
    double exchangeSeconds = 0;
    std::size_t messageBytes = 0;
    std::size_t blocks = 0;          // the blocks the container and the message touch
    std::size_t leastBytes = 0;      // the least traffic, computed (NdefTraffic)
    std::size_t readBeforeBytes = 0; // the read of those blocks before writing, computed
    std::size_t tracedBytes = 0;     // the frames of one tag, both ways, as the trace shows them on the wire
    // The tags whose trace shows, command by command, exactly the least traffic and the read before writing; and,
    // for the first tag that does not, the trace's traffic and the computed one.
    int tagsAsComputed = 0;
    std::string difference = {};
};

// `quorvan-cli program --ndef-uri` of a URI made for each tag from its serial number and identifier, on blank
// 64-block tags, tag after tag, against a virtual board that paces its line, at 19,200 and 57,600 baud, beside the
// least traffic such a tag needs.
std::vector<NdefProgramFigures> MeasureNdefProgram();

// The URI template the NDEF benches program: `{serial}` and `{uid}` are the tag's.
inline constexpr char NdefUriTemplate[] = "https://example.com/p/{serial}?t={uid}";
