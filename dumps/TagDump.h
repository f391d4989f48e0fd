#pragma once

#include "protocol/CommandSet.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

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
    bool uidKnown = true; // a .bin file carries no identifier

    QJsonObject ToJson() const;
    // The block bytes back to back.
    QByteArray ToBin() const;

    // Throw DumpError naming what is wrong.
    static TagDump FromJson(const QByteArray &text);
    static TagDump FromBin(const QByteArray &bytes);
};

// Whether the path names a raw dump.
bool IsBinPath(const QString &path);
