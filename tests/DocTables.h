#pragma once

// The tables of the documents in docs/, read for comparing them with the program's own tables.
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The document's text; empty when it cannot be read.
inline QString DocText(const QString &path) {
    QFile doc(path);
    return doc.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(doc.readAll()) : QString();
}

// The first table from the line `heading` on (a heading of the document, or the table's own heading row), one row a
// list of its cells, trimmed; its heading row and rule left out. Empty when the document or the line is missing.
inline QList<QStringList> DocTable(const QString &path, const QString &heading) {
    const QStringList lines = DocText(path).split(u'\n');
    qsizetype at = lines.indexOf(heading);
    if (at < 0)
        return {};
    while (at < lines.size() && !lines[at].startsWith(u'|'))
        ++at;
    QList<QStringList> rows;
    for (at += 2; at < lines.size() && lines[at].startsWith(u'|'); ++at) {
        QStringList cells = lines[at].split(u'|').mid(1, lines[at].count(u'|') - 1);
        for (QString &cell : cells)
            cell = cell.trimmed();
        rows << cells;
    }
    return rows;
}

// The words a cell quotes as code: `ndef read`, `A0`.
inline QStringList Quoted(const QString &cell) {
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    QStringList words;
    for (const QRegularExpressionMatch &match : quoted.globalMatch(cell))
        words << match.captured(1);
    return words;
}
