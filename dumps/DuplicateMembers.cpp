/*
 * Walks JSON text once, keeping a stack with one entry for each object or array still open. An
 * object's entry collects the names seen in it, so equal names in different objects do not clash.
 * Strings are skipped whole, and one counts as a name only where the innermost object expects it.
 */
#include "dumps/DuplicateMembers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <vector>

namespace {
struct Scope {
    bool isObject;
    bool expectingName;
    QSet<QString> names;
};

// The end of the string whose opening quote is at `open`: the index of its closing quote.
qsizetype StringEnd(const QByteArray &json, qsizetype open) {
    qsizetype at = open + 1;
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    while (at < json.size() && json[at] != '"')
        at += json[at] == '\\' ? 2 : 1;
    return at;
}

// The string's value, escapes resolved, so that "\u0062locks" and "blocks" are the same name.
QString StringValue(const QByteArray &quoted) {
    if (!quoted.contains('\\'))
        return QString::fromUtf8(quoted.sliced(1, quoted.size() - 2));
    // Qt's parser resolves the escapes; the brackets make the lone string a document it accepts.
    return QJsonDocument::fromJson('[' + quoted + ']').array().at(0).toString();
}
} // namespace

std::optional<QString> FirstDuplicateMember(const QByteArray &json) {
    std::vector<Scope> scopes;
    for (qsizetype at = 0; at < json.size(); ++at) {
        switch (json[at]) {
        case '{':
            scopes.push_back({true, true, {}});
            break;
        case '[':
            scopes.push_back({false, false, {}});
            break;
        case '}':
        case ']':
            // Relies on valid JSON, where a closing bracket has its opening one on the stack.
            scopes.pop_back();
            break;
        case ',':
            if (!scopes.empty() && scopes.back().isObject)
                scopes.back().expectingName = true;
            break;
        case '"': {
            const qsizetype end = StringEnd(json, at);
            if (!scopes.empty() && scopes.back().expectingName) {
                const QString name = StringValue(json.sliced(at, end + 1 - at));
                if (scopes.back().names.contains(name))
                    return name;
                scopes.back().names.insert(name);
                // Until the next comma, a string in this object is a value.
                scopes.back().expectingName = false;
            }
            // Jumping to the closing quote keeps brackets and commas inside the string from being
            // taken as structure.
            at = end;
            break;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}
