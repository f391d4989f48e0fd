#pragma once

#include "ndef/Bytes.h"
#include "ndef/NdefError.h"
#include "ndef/TlvArea.h"
#include "protocol/CommandSet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// NDEF on a 1K sector card, as far as its blocks are read: the application directory in sector 0, then the TLV
// blocks in the data blocks of the sectors it names for NDEF, back to back.
namespace CardNdef {
// A block's 16 bytes, or nothing where they are not known; `ndefSector` says whether the block is in an NDEF sector,
// whose public key A differs from the directory's.
using BlockSource = std::function<std::optional<Card14443::Block>(std::size_t block, bool ndefSector)>;

// Why a card is taken to hold no directory.
enum class NoDirectory {
    Unread,   // block 1 is not known, where that says its sector does not open with the public key
    Blank,    // blocks 1 and 2 are all zeros
    SaysNone, // the general-purpose byte says there is none, and blocks 1 and 2 do not check
};

struct Contents {
    std::optional<NoDirectory> noDirectory; // when it is set, the card holds no NDEF and the rest is empty
    std::uint8_t generalPurposeByte = 0;    // where it says none
    Bytes area;                             // the NDEF sectors' data blocks back to back, as far as the walk read them
    std::optional<Tlv::Block> ndef;         // the first NDEF message's TLV, its offsets in `area`
};

// A block that was needed is not known.
struct MissingBlock {
    std::size_t block;
};

// The directory does not check; its offsets count from the start of the card (block 1 starts at 16). An NdefError
// of another kind comes from the TLV blocks, its offsets in the NDEF sectors' data.
class DirectoryError : public NdefError {
public:
    explicit DirectoryError(const NdefError &error) : NdefError(error) {}
};

// Reads the card's NDEF from its blocks, asking for each as it is needed. `unreadWhenMissing` takes a block 1 not
// known as a sector 0 that does not open (NoDirectory::Unread) rather than as a missing block. Throws MissingBlock,
// DirectoryError and NdefError, and whatever `block` throws.
Contents Read(const BlockSource &block, bool unreadWhenMissing);
} // namespace CardNdef
