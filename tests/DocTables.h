#pragma once

// The tables of the documents in docs/, read for comparing them with the program's own tables.
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The first table after the heading line in the document, one row a list of its cells, trimmed; its heading row and
// rule left out. Empty when the document or the heading is missing.
inline QList<QStringList> DocTable(const QString &path, const QString &heading) {
    QFile doc(path);
    if (!doc.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(doc.readAll()).split(u'\n');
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
