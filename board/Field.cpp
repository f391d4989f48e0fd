#include "board/Field.h"

#include "protocol/HexBytes.h"

#include "BuildSettings.h"

#include <algorithm>
#include <string>

void Field::PutTag(const VicinityTag::Uid &uid) {
    tags.try_emplace(uid, uid);
    presentTag = uid;
}

void Field::PutTag(VicinityTag tag) {
    const VicinityTag::Uid uid = tag.uid();
    tags.insert_or_assign(uid, std::move(tag));
    presentTag = uid;
}

void Field::PutCard(const SectorCard::SerialNumber &serial) {
    cards.try_emplace(serial, NewCardKey(), serial);
    presentCard = serial;
}

void Field::PutCard(SectorCard card) {
    const SectorCard::SerialNumber serial = card.Serial();
    cards.insert_or_assign(serial, std::move(card));
    presentCard = serial;
}

VicinityTag *Field::Tag() {
    return presentTag ? &tags.at(*presentTag) : nullptr;
}

const VicinityTag *Field::Tag() const {
    return presentTag ? &tags.at(*presentTag) : nullptr;
}

SectorCard *Field::Card() {
    return presentCard ? &cards.at(*presentCard) : nullptr;
}

const SectorCard *Field::Card() const {
    return presentCard ? &cards.at(*presentCard) : nullptr;
}

SectorCard::Key Field::NewCardKey() {
    std::string text = BuildSettings::DefaultKey;
    text.resize(SectorCard::KeySize * 2, '0');
    SectorCard::Key key{};
    std::ranges::copy(*BytesFromHex(text), key.begin());
    return key;
}
