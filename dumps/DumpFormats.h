#pragma once

#include "dumps/CardDump.h"
#include "dumps/TagDump.h"

#include <QByteArray>
#include <QString>

// Dump files by name: the file name's extension says the format (.bin raw blocks, anything else JSON).
// Decoding throws DumpError naming what is wrong.
TagDump DecodeTagDump(const QString &fileName, const QByteArray &content);
QByteArray EncodeTagDump(const QString &fileName, const TagDump &dump);

CardDump DecodeCardDump(const QString &fileName, const QByteArray &content);
QByteArray EncodeCardDump(const QString &fileName, const CardDump &dump);

// JSON for a file, indented.
QByteArray IndentedJson(const QJsonObject &object);
