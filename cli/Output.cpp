#include "cli/Output.h"

#include <QJsonDocument>
#include <QTextStream>

namespace {
void PrintJson(QJsonObject object, const QString &command, bool ok) {
    object.insert(QStringLiteral("ok"), ok);
    if (!command.isEmpty())
        object.insert(QStringLiteral("command"), command);
    QTextStream(stdout) << QJsonDocument(object).toJson(QJsonDocument::Compact) << Qt::endl;
}
} // namespace

void Output::Success(const QString &command, const CommandResult &result) const {
    if (json) {
        PrintJson(result.json, command, true);
        return;
    }
    // One write for the whole result when the stream goes out of scope, not one per line: a read of 62 blocks
    // in a batch of thousands would otherwise spend more time writing than talking to the board.
    QTextStream out(stdout);
    for (const QString &line : result.lines)
        out << line << '\n';
}

void Output::Failure(const QString &command, const CliError &error) const {
    if (json) {
        QJsonObject object = error.details;
        object.insert(QStringLiteral("error"), error.message);
        object.insert(QStringLiteral("exit"), static_cast<int>(error.code));
        PrintJson(object, command, false);
        return;
    }
    QTextStream(stderr) << "quorvan-cli: " << error.message << Qt::endl;
}
