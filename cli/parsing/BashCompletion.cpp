/*
 * Writes the bash completion script by filling one template with pieces made from the declarations
 * in CliCommands, so a new option or command shows up in it without a change here. In the script,
 * the word after an option that takes a value is handled first, then a loop looks for the command
 * among the words typed, and last come that command's options and files. ValueBranches serves the
 * first step, ProgramOptionWords and GroupPattern the loop, and CommandBranches the last.
 */
#include "cli/parsing/BashCompletion.h"

#include "cli/parsing/CliCommands.h"
#include "dumps/DumpFormatTable.h"
#include "link/PortAddress.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace {
// The names of the option as typed: -o --output.
QStringList Spelled(const OptionDeclaration &option) {
    // The length of the name decides on the dashes: "o" becomes -o and "output" becomes --output.
    // A long name of a single letter would come out with one dash.
    QStringList words;
    for (const QString &name : option.Names())
        words << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return words;
}

// What the completion does for the word after the option: the lines of a case branch, after the pattern.
QString ValueAction(const OptionDeclaration &option) {
    // A flag gets an empty action, which ValueBranches takes as no branch at all: the word after a
    // flag is then completed as if the flag were not there. The actions end in return, so that
    // nothing further down in the script replaces their replies.
    switch (option.kind) {
    case ValueKind::None:
        break;
    case ValueKind::Text:
        return QStringLiteral("        return\n");
    case ValueKind::File:
        return QStringLiteral("        _filedir\n        return\n");
    case ValueKind::Device:
        // Bash splits words at colons, so the word is fetched again with the colon kept in it, and
        // __ltrim_colon_completions takes the part before the colon off the replies. With nospace
        // no blank follows a completed prefix, and the address can be typed on.
        return QStringLiteral("        # Serial devices: /dev/tty* unless the user starts another path, such as "
                              "/dev/pts/; a word\n"
                              "        # begun with a letter is a network address.\n"
                              "        _get_comp_words_by_ref -n : cur\n"
                              "        if [[ $cur == [[:alpha:]]* ]]; then\n"
                              "            COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n"
                              "            __ltrim_colon_completions \"$cur\"\n"
                              "            compopt -o nospace 2>/dev/null\n"
                              "        else\n"
                              "            COMPREPLY=($(compgen -f -- \"${cur:-/dev/tty}\"))\n"
                              "        fi\n"
                              "        return\n")
            .arg(PortAddress::NetworkPrefixes().join(u' '));
    case ValueKind::Choice:
        return QStringLiteral("        COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n        return\n")
            .arg(option.values.join(u' '));
    }
    return {};
}

// The case branches for the word after an option that takes a value, one a different action, in the order the
// options come.
QString ValueBranches() {
    // The text of the action is the key. A list and not a map, because the branches are to come
    // out in the order of the declarations.
    QList<std::pair<QString, QStringList>> branches; // action, the patterns that lead to it
    QStringList seen;
    const auto add = [&](const OptionDeclaration &option) {
        const QString action = ValueAction(option);
        // An option name met a second time keeps its first action; the program's options are added
        // first, so theirs would win.
        if (action.isEmpty() || seen.contains(option.name))
            return;
        seen << option.name;
        const QStringList patterns = Spelled(option);
        // Options with the same action share a branch: --output, --log and --message each take a
        // file, which gives the one pattern "-o | --output | --log | --message".
        for (auto &[known, alike] : branches)
            if (known == action) {
                alike << patterns;
                return;
            }
        branches.append({action, patterns});
    };
    for (const OptionDeclaration &option : CliCommands::ProgramOptions())
        add(option);
    for (const OptionDeclaration &option : CliCommands::CommandOptions())
        add(option);

    QString text;
    for (const auto &[action, patterns] : std::as_const(branches))
        text += QStringLiteral("    %1)\n%2        ;;\n").arg(patterns.join(QStringLiteral(" | ")), action);
    return text;
}

// The program's options as typed, in the order they are declared: all of them, or those that take a value.
QStringList ProgramOptionWords(bool onlyTakingValue) {
    // The script's loop needs those that take a value so that it can step over the value: in "-p
    // /dev/ttyS0 read" it skips two words and finds read as the command.
    QStringList words;
    for (const OptionDeclaration &option : CliCommands::ProgramOptions())
        if (!onlyTakingValue || option.kind != ValueKind::None)
            words << Spelled(option);
    return words;
}

// Whether every file the command takes is a dump, which the completion offers no programming run's log for.
bool TakesOnlyDumps(const CommandDeclaration &command) {
    // This also holds for a command without file arguments, so it tells something only after
    // TakesFiles has said yes.
    return std::ranges::none_of(command.arguments, [](const ArgumentDeclaration &argument) {
        return argument.kind == ArgumentDeclaration::Kind::File;
    });
}

QString CommandBranches() {
    // The names are quoted because some hold a blank, such as 'ndef read'. A command's own options
    // are offered in one spelling each, the short one where there is one.
    QString text;
    for (const CommandDeclaration &command : CliCommands::All()) {
        QStringList options;
        for (const TakenOption &taken : command.options)
            options << CliCommands::CommandOption(taken.name).Typed();
        QString branch = QStringLiteral("options='%1'").arg(options.join(u' '));
        if (command.TakesFiles())
            branch += TakesOnlyDumps(command) ? QStringLiteral(" files=dumps") : QStringLiteral(" files=1");
        text += QStringLiteral("    '%1') %2 ;;\n").arg(command.name, branch);
    }
    // While the second word is still being typed, the script's command is the group alone, such as
    // ndef, and this branch offers the subcommands.
    for (const QString &group : CliCommands::FirstWords())
        if (const QStringList subcommands = CliCommands::Subcommands(group); !subcommands.isEmpty())
            text += QStringLiteral("    %1)\n        COMPREPLY=($(compgen -W '%2' -- \"$cur\"))\n        return\n"
                                   "        ;;\n")
                        .arg(group, subcommands.join(u' '));
    return text;
}

// The case patterns of the commands that take a subcommand: ndef | …
QString GroupPattern() {
    QStringList groups;
    for (const QString &group : CliCommands::FirstWords())
        if (!CliCommands::Subcommands(group).isEmpty())
            groups << group;
    return groups.join(QStringLiteral(" | "));
}
} // namespace

QString BashCompletionScript() {

    // The placeholders go by the order of the arguments below, not by their place in the script,
    // where %6 comes before %3. A single arg call fills them in one pass, so a percent sign in an
    // inserted piece is not taken for a placeholder. In the filter for dumps, file names are
    // compared in lower case and directories are kept, so that the user can still go into them.
    return QStringLiteral(
               R"(# Bash completion for quorvan-cli: its commands, the options of each, and the values they take.
# Written by the build from the commands quorvan-cli declares (cli/parsing/CliCommands.cpp); changes here are lost.

_quorvan_cli() {
    local cur prev words cword
    _init_completion || return

    case $prev in
%1    esac

    local i command=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        %2) ((i++)) ;;
        -*) ;;
        *)
            command=${words[i]}
            # A command of two words, such as "ndef read", once its second word is typed.
            case $command in
            %6) ((i + 1 < cword)) && command+=" ${words[i + 1]}" ;;
            esac
            break
            ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '%3 --help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W '%4' -- "$cur"))
        fi
        return
    fi

    local options= files=
    case $command in
%5    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -n $files ]]; then
        _filedir
        if [[ $files == dumps ]]; then
            local file dumps=()
            for file in "${COMPREPLY[@]}"; do
                [[ ${file,,} == *%7 && ! -d $file ]] || dumps+=("$file")
            done
            COMPREPLY=("${dumps[@]}")
        fi
    fi
} &&
    complete -F _quorvan_cli quorvan-cli
)")
        .arg(ValueBranches(), ProgramOptionWords(true).join(QStringLiteral(" | ")),
             ProgramOptionWords(false).join(u' '), CliCommands::FirstWords().join(u' '), CommandBranches(),
             GroupPattern(), QString::fromLatin1(LogExtension.data(), qsizetype(LogExtension.size())));
}
