#pragma once

#include "board/Field.h"
#include "board/SectorCard.h"
#include "board/VicinityTag.h"
#include "protocol/RequestAssembler.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

// A record of what the board really did, one JSON object a line, each line written whole and flushed before
// the board goes on, so that a board killed at any moment leaves a journal of whole lines:
//   {"event":"field","tag":TAG,"card":CARD}          what is in the field (at the start and after every change),
//                                                    with the memory each holds; null for none
//   {"event":"tag-write","uid":"E004...","block":5,"bytes":"0A0B0C0D"}
//   {"event":"card-write","serial":"9C5B3E71","block":4,"bytes":"<32 digits>"}
//   {"event":"reply","command":"A6","request":"<payload>","status":"00","sent":"whole"}
//                                 sent "whole", "corrupt", "lost" (handled, no reply went out) or "silent" (then
//                                 status null: the request was not handled)
//   {"event":"line","settings":"57600 8N1"}          the line's settings as a request came in, when they differ
//                                                    from the last recorded
//   {"event":"memory","tags":[TAG...],"cards":[CARD...]}             every tag and card known, when the board stops
// A TAG is {"uid":...,"blockSize":4,"blocks":["00000000",...]}, a CARD {"serial":...,"blocks":[...]} with the
// blocks as the card holds them, key A of the trailers included. Identifiers are in the order the board's
// control commands and the tool show them.
class Journal {
public:
    enum class Sent { Whole, Corrupt, Lost, Silent };

    // Throws std::runtime_error naming the file and the reason when it cannot be created.
    explicit Journal(const std::string &path);

    void FieldChanged(const Field &field);
    void TagWritten(const VicinityTag &tag, std::size_t block);
    void CardWritten(const SectorCard &card, std::size_t block);
    // A silent command is not handled at all: it has no status.
    void Replied(const Request &request, std::optional<std::uint8_t> status, Sent sent);
    void Stopped(const Field &field);
    // Records the settings when they differ from the last recorded.
    void LineSeen(const std::string &settings);

    // What the field holds, by identifier, to tell whether a control command changed it.
    struct Presence {
        std::optional<VicinityTag::Uid> tag;
        std::optional<SectorCard::SerialNumber> card;
        bool operator==(const Presence &) const = default;
    };
    static Presence PresenceOf(const Field &field);

private:
    // Throws std::runtime_error when the line cannot be written whole: a journal with a gap would mislead.
    void WriteLine(const std::string &line);

    std::string path;
    std::ofstream file;
    std::string lineSettings;
};
