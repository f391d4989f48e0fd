#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The first member name that appears twice in one object of the JSON text, which must be valid JSON. A
// parser keeps only one of the two, and parsers disagree on which, so a file with one is ambiguous.
std::optional<QString> FirstDuplicateMember(const QByteArray &json);
