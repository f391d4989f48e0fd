/*
 * Parses a dump's JSON text and checks its fields one at a time, turning them into byte vectors
 * and counts that later code can use without testing again. Each check that fails ends in
 * Malformed, which throws, so a returned value has passed. Readers start with the whole object,
 * then take single fields from it by name.
 */
#include "dumps/JsonFields.h"

#include "dumps/DumpError.h"
#include "dumps/DuplicateMembers.h"
#include "protocol/HexBytes.h"

#include <QJsonDocument>

#include <optional>

void Malformed(const QString &why) {
    throw DumpError(QStringLiteral("The dump file is not usable: %1").arg(why));
}

QJsonObject DumpObject(const QByteArray &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A valid JSON array parses without an error, so it gets the fallback text.
    if (!document.isObject())
        Malformed(error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object"));
    // Searches the text itself, because a QJsonObject keeps one value per name and no longer shows
    // the repeat.
    if (const std::optional<QString> twice = FirstDuplicateMember(text))
        Malformed(QStringLiteral("\"%1\" appears twice in one object, so which one holds is not clear").arg(*twice));
    return document.object();
}

void CheckFormat(const QJsonObject &object, const char *name, int version) {
    if (object.value(QStringLiteral("format")).toString() != QLatin1String(name))
        Malformed(QStringLiteral("\"format\" is not \"%1\"").arg(QLatin1String(name)));
    const QJsonValue given = object.value(QStringLiteral("version"));
    if (!given.isDouble())
        Malformed(QStringLiteral("\"version\" must be a number, such as %1").arg(version));
    // A fraction such as 1.5 becomes -1 here and is refused.
    if (given.toInt(-1) != version)
        Malformed(QStringLiteral("version %1 of the format is not known here").arg(given.toVariant().toString()));
}

QString HexValue(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(HexDigits(bytes));
}

std::vector<std::uint8_t> HexField(const QJsonValue &value, const QString &name, std::size_t size) {
    const auto bytes = value.isString() ? BytesFromHex(value.toString().toStdString()) : std::nullopt;
    // The size counts bytes, the message digits: 8 bytes are asked for as 16 digits.
    if (!bytes || bytes->size() != size)
        Malformed(QStringLiteral("\"%1\" must be a string of %2 hexadecimal digits").arg(name).arg(2 * size));
    return *bytes;
}

std::size_t CountField(const QJsonObject &object, const QString &name, std::size_t maximum) {
    // A missing member, a string or 2.5 all become -1, which the lower bound then refuses.
    const int value = object.value(name).toInt(-1);
    if (value < 1 || static_cast<std::size_t>(value) > maximum)
        Malformed(QStringLiteral("\"%1\" must be a whole number from 1 to %2").arg(name).arg(maximum));
    return static_cast<std::size_t>(value);
}

QByteArray IndentedJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
