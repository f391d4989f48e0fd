#pragma once

#include "ndef/Bytes.h"
#include "ndef/RecordTypes.h"

#include <QString>

#include <vector>

// A record in one line, as `ndef read` prints it and a programming log keeps it: what it is and, where its type is
// known, its value. What a tag holds is shown escaped.
QString RecordSummary(const RecordTypes::Decoded &decoded);
// The message's records in one line, each summed up, joined by "; ".
QString MessageSummary(const std::vector<RecordTypes::Decoded> &records);
// A record's type or identifier as text where it is printable ASCII, as NDEF types are meant to be; in hex otherwise.
QString RecordTypeText(const Bytes &type);
// A field of the record decoded, escaped; empty where it has none of that name.
QString RecordField(const RecordTypes::Decoded &decoded, const char *name);
