#pragma once

#include "Traffic.h"
#include "ndef/Bytes.h"

#include <QString>

#include <cstddef>

// The least a blank tag needs on the line to take an NDEF message, from the command set's frames as the virtual
// board answers them and the message's real bytes: the poll that finds the tag; its information; a write of each
// block the capability container and the message's TLV (with the terminator, where it fits) touch; their read-back
// in runs of as many blocks as one reply holds. Beside it, the read of those blocks before they are written, which
// the station makes so as never to write over data.
struct NdefTraffic {
    std::size_t messageBytes = 0;
    std::size_t blocks = 0; // from block 0
    Traffic least = {};
    Traffic readBefore = {};
};

// For the tag of that identifier (16 hexadecimal digits), blank, with memoryBytes of 4-byte blocks.
NdefTraffic LeastNdefTraffic(const QString &uid, const Bytes &message, std::size_t memoryBytes);
