#pragma once

#include "board/SectorCard.h"
#include "board/VicinityTag.h"

#include <map>
#include <optional>

// What is in the reader's field: at most one ISO15693 tag and one ISO14443 card. The field remembers every
// tag and card that has been in it, by identifier, so one that comes back has the memory it left with.
class Field {
public:
    // Puts the tag with this identifier in the field, in place of the tag there: the one seen before, or a
    // new one.
    void PutTag(const VicinityTag::Uid &uid);
    // Puts this tag in the field, in place of the tag there and of what was known of a tag with its identifier.
    void PutTag(VicinityTag tag);
    void RemoveTag() { presentTag.reset(); }

    // Likewise for the card, by serial number; a new card's keys are the tool's default key.
    void PutCard(const SectorCard::SerialNumber &serial);
    void PutCard(SectorCard card);
    void RemoveCard() { presentCard.reset(); }

    // The tag or card in the field; null when there is none.
    VicinityTag *Tag();
    const VicinityTag *Tag() const;
    SectorCard *Card();
    const SectorCard *Card() const;

    // The key every sector of a new card starts with: the tool's default key, padded with "0" to 12 digits
    // as the tool pads a short key text.
    static SectorCard::Key NewCardKey();

    // Every tag and card that has been in the field, with its memory.
    const std::map<VicinityTag::Uid, VicinityTag> &KnownTags() const { return tags; }
    const std::map<SectorCard::SerialNumber, SectorCard> &KnownCards() const { return cards; }

private:
    std::map<VicinityTag::Uid, VicinityTag> tags;
    std::optional<VicinityTag::Uid> presentTag;
    std::map<SectorCard::SerialNumber, SectorCard> cards;
    std::optional<SectorCard::SerialNumber> presentCard;
};
