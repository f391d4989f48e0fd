#pragma once

#include "ndef/Bytes.h"
#include "ndef/RecordTypes.h"

#include <QLatin1String>

struct CommandCall;

// The NDEF message that `ndef write` and `ndef encode` are asked for: a record for each --uri, --text, --mime and
// --smart-poster, in the order given (--lang and --title qualify the record before them), or the raw bytes of
// --message. Reads the files it names; throws CliError (exit 2) for what it cannot take.
Bytes NdefMessageFromOptions(const CommandCall &call);

// The language of a --text or --smart-poster title that no --lang follows.
inline constexpr QLatin1String DefaultLanguage(RecordTypes::DefaultLanguage, sizeof RecordTypes::DefaultLanguage - 1);
