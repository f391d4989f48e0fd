#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The pieces every JSON dump is read and written with. Failures throw DumpError.

[[noreturn]] void Malformed(const QString &why);

// The text as one JSON object, refused when it is no JSON object or names a member twice in one object.
QJsonObject DumpObject(const QByteArray &text);

// JSON for a file, indented.
QByteArray IndentedJson(const QJsonObject &object);

// Checks "format" and "version".
void CheckFormat(const QJsonObject &object, const char *name, int version);

// Bytes as the dumps write them: capital hexadecimal digits, no blanks.
QString HexValue(std::span<const std::uint8_t> bytes);

// A string of exactly 2 × size hexadecimal digits.
std::vector<std::uint8_t> HexField(const QJsonValue &value, const QString &name, std::size_t size);

// A whole number from 1 to maximum.
std::size_t CountField(const QJsonObject &object, const QString &name, std::size_t maximum);
