#pragma once

#include "protocol/CommandSet.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <vector>

// A whole sector card as card-dump writes it. A block the key did not open is unknown, never zeros.
struct CardDump {
    static constexpr const char *FormatName = "quorvan-card-dump";
    static constexpr int FormatVersion = 1;

    std::vector<std::uint8_t> serial;
    std::uint8_t keyType = Card14443::KeyTypeA; // the key the blocks were read with
    std::vector<std::optional<Card14443::Block>> blocks =
        std::vector<std::optional<Card14443::Block>>(Card14443::BlockCount);

    std::size_t UnknownBlocks() const;

    QJsonObject ToJson() const;
    // Throws DumpError naming what is wrong.
    static CardDump FromJson(const QByteArray &text);
};
