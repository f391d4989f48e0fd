#pragma once

#include "protocol/CommandSet.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What a tag reports as locked: its DSFID, its AFI and each block (the block's security status, 01 locked).
struct TagLocks {
    bool dsfid = false;
    bool afi = false;
    std::vector<std::uint8_t> blocks; // one status byte a block

    bool operator==(const TagLocks &) const = default;
};

// A whole ISO15693 tag as dump writes it and restore reads it, in the JSON dump format or as raw .bin bytes.
struct TagDump {
    static constexpr const char *FormatName = "quorvan-tag-dump";
    static constexpr int FormatVersion = 1;

    Tag15693::Uid uid{};
    std::optional<std::uint8_t> dsfid;
    std::optional<std::uint8_t> afi;
    std::optional<std::uint8_t> icReference;
    std::size_t blockSize = Tag15693::BlockSize;
    std::vector<std::vector<std::uint8_t>> blocks;
    bool uidKnown = true;          // a .bin file carries no identifier
    std::optional<TagLocks> locks; // only other tools' files carry them

    bool operator==(const TagDump &) const = default;

    QJsonObject ToJson() const;
    // The block bytes back to back.
    QByteArray ToBin() const;

    // Throw DumpError naming what is wrong.
    static TagDump FromJson(const QByteArray &text);
    static TagDump FromBin(const QByteArray &bytes);
};
