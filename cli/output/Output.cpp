#include "cli/output/Output.h"

#include <QJsonDocument>

namespace {
void PrintJson(QJsonObject object, const QString &command, bool ok) {
    object.insert(QStringLiteral("ok"), ok);
    if (!command.isEmpty())
        object.insert(QStringLiteral("command"), command);
    WriteToStandardOutput(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}
} // namespace

void Output::Success(const QString &command, const CommandResult &result) const {
    if (json) {
        PrintJson(result.json, command, result.code == ExitCode::Success);
        return;
    }
    PrintLines(result);
}

void Output::Event(const CommandResult &event) const {
    if (json)
        WriteToStandardOutput(QJsonDocument(event.json).toJson(QJsonDocument::Compact) + '\n');
    else
        PrintLines(event);
}

void Output::PrintLines(const CommandResult &result) const {
    // One write for the whole result, not one per line: a read of 62 blocks in a batch of thousands would
    // otherwise spend more time writing than talking to the board.
    QByteArray text;
    for (const QString &line : result.lines)
        text += line.toUtf8() + '\n';
    WriteToStandardOutput(text);
}

void Output::Failure(const QString &command, const CliError &error) const {
    if (json) {
        QJsonObject object = error.details;
        object.insert(QStringLiteral("error"), error.message);
        object.insert(QStringLiteral("exit"), static_cast<int>(error.code));
        PrintJson(object, command, false);
        return;
    }
    WriteLineToStandardError(QStringLiteral("quorvan-cli: ") + error.message);
}
