#pragma once

#include "ndef/Bytes.h"
#include "ndef/MessageTemplate.h"
#include "ndef/RecordTypes.h"

#include <QLatin1String>

#include <optional>

struct CommandCall;

// The NDEF message that `ndef write` and `ndef encode` are asked for: a record for each --uri, --text, --mime and
// --smart-poster, in the order given (--lang and --title qualify the record before them), or the raw bytes of
// --message. Reads the files it names; throws CliError (exit 2) for what it cannot take.
Bytes NdefMessageFromOptions(const CommandCall &call);

// The message `program` writes each tag, made from --ndef-uri, --ndef-text and --ndef-smart-poster as `ndef write`
// makes records, their texts templates with fields; nothing when none is given. Throws CliError (exit 2) naming an
// option whose template is malformed.
std::optional<MessageTemplate::Message> NdefTemplateFromOptions(const CommandCall &call);
// The options NdefTemplateFromOptions reads.
bool HasNdefTemplate(const CommandCall &call);

// The language of a --text or --smart-poster title that no --lang follows.
inline constexpr QLatin1String DefaultLanguage(RecordTypes::DefaultLanguage, sizeof RecordTypes::DefaultLanguage - 1);
