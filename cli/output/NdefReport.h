#pragma once

#include "cli/output/CommandResult.h"
#include "ndef/CapabilityContainer.h"
#include "ndef/RecordTypes.h"
#include "ndef/TlvArea.h"

#include <optional>
#include <vector>

class NdefError;

// What `ndef read` and `ndef show` found, as lines and as JSON: the capability container where there is one, where
// the message lies and each record, decoded where its type is known.
struct NdefFindings {
    QString source; // "tag E004…", "card 9C5B3E71", "tag.json"
    std::optional<CapabilityContainer> cc;
    std::optional<Tlv::Block> tlv;
    std::vector<RecordTypes::Decoded> records;
    bool onCard = false; // a card holds no container: its directory says where the NDEF is
    QString noDirectory; // on a card whose sector 0 holds no directory, why it is taken to hold none
};

CommandResult NdefReport(const NdefFindings &findings);
// The message's decoding failed: exit 1, naming where.
[[noreturn]] void ThrowMalformed(const QString &source, const NdefError &error);
