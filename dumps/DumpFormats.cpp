#include "dumps/DumpFormats.h"

#include <QJsonDocument>

TagDump DecodeTagDump(const QString &fileName, const QByteArray &content) {
    return IsBinPath(fileName) ? TagDump::FromBin(content) : TagDump::FromJson(content);
}

QByteArray EncodeTagDump(const QString &fileName, const TagDump &dump) {
    return IsBinPath(fileName) ? dump.ToBin() : IndentedJson(dump.ToJson());
}

CardDump DecodeCardDump(const QString &, const QByteArray &content) {
    return CardDump::FromJson(content);
}

QByteArray EncodeCardDump(const QString &, const CardDump &dump) {
    return IndentedJson(dump.ToJson());
}

QByteArray IndentedJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
