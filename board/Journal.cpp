#include "board/Journal.h"

#include "protocol/HexBytes.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {
std::string Quoted(const std::string &text) {
    return '"' + text + '"';
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    return Quoted(HexDigits(bytes));
}

std::string TagObject(const VicinityTag &tag) {
    std::string blocks;
    for (std::size_t block = 0; block < tag.blockCount(); ++block)
        blocks += (block == 0 ? "" : ",") + Hex(tag.Blocks(block, 1));
    return "{\"uid\":" + Hex(tag.uid()) + ",\"blockSize\":" + std::to_string(tag.blockSize()) + ",\"blocks\":[" +
           blocks + "]}";
}

std::string CardObject(const SectorCard &card) {
    std::string blocks;
    for (std::size_t block = 0; block < SectorCard::BlockCount; ++block)
        blocks += (block == 0 ? "" : ",") + Hex(card.StoredBlock(block));
    return "{\"serial\":" + Hex(card.Serial()) + ",\"blocks\":[" + blocks + "]}";
}

const char *SentText(Journal::Sent sent) {
    switch (sent) {
    case Journal::Sent::Whole:
        return "whole";
    case Journal::Sent::Corrupt:
        return "corrupt";
    case Journal::Sent::Lost:
        return "lost";
    case Journal::Sent::Silent:
        return "silent";
    }
    return "";
}
} // namespace

Journal::Journal(const std::string &path) : path(path), file(path, std::ios::out | std::ios::trunc) {
    if (!file)
        throw std::runtime_error("cannot create the journal " + path + ": " + std::strerror(errno));
}

// The line and its end go out in one write, so that a board killed meanwhile leaves whole lines: written in two, a
// line longer than the stream's buffer would go out before its end.
void Journal::WriteLine(const std::string &line) {
    const std::string whole = line + '\n';
    file.write(whole.data(), static_cast<std::streamsize>(whole.size()));
    file.flush();
    if (!file)
        throw std::runtime_error("cannot write the journal " + path + ": " + std::strerror(errno));
}

void Journal::FieldChanged(const Field &field) {
    const VicinityTag *tag = field.Tag();
    const SectorCard *card = field.Card();
    WriteLine(R"({"event":"field","tag":)" + (tag ? TagObject(*tag) : "null") +
              ",\"card\":" + (card ? CardObject(*card) : "null") + "}");
}

void Journal::TagWritten(const VicinityTag &tag, std::size_t block) {
    WriteLine(R"({"event":"tag-write","uid":)" + Hex(tag.uid()) + ",\"block\":" + std::to_string(block) +
              ",\"bytes\":" + Hex(tag.Blocks(block, 1)) + "}");
}

void Journal::CardWritten(const SectorCard &card, std::size_t block) {
    WriteLine(R"({"event":"card-write","serial":)" + Hex(card.Serial()) + ",\"block\":" + std::to_string(block) +
              ",\"bytes\":" + Hex(card.StoredBlock(block)) + "}");
}

void Journal::Replied(const Request &request, std::optional<std::uint8_t> status, Sent sent) {
    WriteLine(
        R"({"event":"reply","command":)" + Hex(std::span(&request.cmd, 1)) + ",\"request\":" + Hex(request.payload) +
        ",\"status\":" + (status ? Hex(std::span(&*status, 1)) : "null") + ",\"sent\":" + Quoted(SentText(sent)) + "}");
}

void Journal::Stopped(const Field &field) {
    std::string tags;
    for (const auto &[uid, tag] : field.KnownTags())
        tags += (tags.empty() ? "" : ",") + TagObject(tag);
    std::string cards;
    for (const auto &[serial, card] : field.KnownCards())
        cards += (cards.empty() ? "" : ",") + CardObject(card);
    WriteLine(R"({"event":"memory","tags":[)" + tags + "],\"cards\":[" + cards + "]}");
}

void Journal::LineSeen(const std::string &settings) {
    if (settings == lineSettings)
        return;
    WriteLine(R"({"event":"line","settings":)" + Quoted(settings) + "}");
    lineSettings = settings;
}

Journal::Presence Journal::PresenceOf(const Field &field) {
    Presence presence;
    if (const VicinityTag *tag = field.Tag())
        presence.tag = tag->uid();
    if (const SectorCard *card = field.Card())
        presence.card = card->Serial();
    return presence;
}
