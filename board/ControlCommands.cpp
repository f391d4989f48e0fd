#include "board/ControlCommands.h"

#include "protocol/CommandTable.h"
#include "protocol/HexBytes.h"

#include <array>
#include <cctype>
#include <vector>

namespace {
constexpr char CommentStart = '#';
// How much of a text an error answer quotes.
constexpr std::size_t QuotedAtMost = 40;

// The text in quotes, cut short with "..." when it is longer than an answer should carry.
std::string Quoted(std::string_view text) {
    if (text.size() <= QuotedAtMost)
        return "'" + std::string(text) + "'";
    return "'" + std::string(text.substr(0, QuotedAtMost)) + "...'";
}

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsSpace(line[at]))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && !IsSpace(line[at]))
            ++at;
        if (at > start)
            words.push_back(line.substr(start, at - start));
    }
    return words;
}

// The words after the command, one blank apart, for an error message.
std::string Arguments(const std::vector<std::string_view> &words) {
    std::string text;
    for (std::size_t i = 1; i < words.size(); ++i)
        text += (i > 1 ? " " : "") + std::string(words[i]);
    return text;
}

// The one argument as N bytes of hexadecimal digits; nothing when there is not exactly one such argument.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> HexArgument(const std::vector<std::string_view> &words) {
    if (words.size() != 2)
        return std::nullopt;
    const auto bytes = BytesFromHex(words[1]);
    return bytes ? ExactBytes<N>(*bytes) : std::nullopt;
}

std::string Error(std::string_view command, std::string_view takes, const std::vector<std::string_view> &words) {
    const std::string answer = "error: " + std::string(command) + " takes " + std::string(takes);
    return words.size() == 1 ? answer : answer + ", not " + Quoted(Arguments(words));
}

// "tag UID", or "tag UID blank" for a new tag whose memory is all zeros, as tags come from the factory.
std::string PutTag(const std::vector<std::string_view> &words, Field &field) {
    const bool blank = words.size() == 3 && words[2] == "blank";
    const auto uid = HexArgument<VicinityTag::UidSize>(blank ? std::vector(words.begin(), words.end() - 1) : words);
    if (!uid)
        return Error("tag", "an identifier of 16 hexadecimal digits", words);
    if (blank)
        field.PutTag(VicinityTag(*uid, VicinityTag::NewDetails, Tag15693::BlockSize,
                                 std::vector<std::uint8_t>(VicinityTag::NewBlockCount * Tag15693::BlockSize, 0)));
    else
        field.PutTag(*uid);
    return "ok tag " + HexDigits(*uid) + " in the field";
}

std::string PutCard(const std::vector<std::string_view> &words, Field &field) {
    const auto serial = HexArgument<SectorCard::SerialSize>(words);
    if (!serial)
        return Error("card", "a serial number of 8 hexadecimal digits", words);
    field.PutCard(*serial);
    return "ok card " + HexDigits(*serial) + " in the field";
}

std::string Remove(const std::vector<std::string_view> &words, Field &field) {
    const std::string_view what = words.size() == 2 ? words[1] : std::string_view();
    const bool tag = what == "tag" || what == "all";
    const bool card = what == "card" || what == "all";
    if (!tag && !card)
        return Error("remove", "tag, card or all", words);
    if (tag)
        field.RemoveTag();
    if (card)
        field.RemoveCard();
    return "ok " + std::string(what) + " removed";
}

std::string List(const std::vector<std::string_view> &words, const Field &field) {
    if (words.size() != 1)
        return Error("list", "nothing", words);
    std::vector<std::string> present;
    if (const VicinityTag *tag = field.Tag())
        present.push_back("tag " + HexDigits(tag->uid()));
    if (const SectorCard *card = field.Card())
        present.push_back("card " + HexDigits(card->Serial()));
    if (present.empty())
        return "field: empty";
    std::string answer = "field: " + present.front();
    for (std::size_t i = 1; i < present.size(); ++i)
        answer += ", " + present[i];
    return answer;
}

// Which requests a fault or an action waits for: "CODE N" or "request N", the Nth from now of one command or of any.
struct Trigger {
    std::optional<std::uint8_t> command;
    std::size_t nth = 0;
};

std::optional<std::size_t> Count(std::string_view text) {
    std::size_t value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) || value > 1'000'000)
            return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return text.empty() || value == 0 ? std::nullopt : std::optional(value);
}

std::optional<Trigger> TriggerOf(std::string_view which, std::string_view nth) {
    const auto count = Count(nth);
    if (!count)
        return std::nullopt;
    if (which == "request")
        return Trigger{std::nullopt, *count};
    const auto code = BytesFromHex(which);
    if (!code || code->size() != 1 || CommandTable::Find(code->front()) == nullptr)
        return std::nullopt;
    return Trigger{code->front(), *count};
}

std::string TriggerText(const Trigger &trigger) {
    const std::string nth = "request " + std::to_string(trigger.nth) + " from now";
    return trigger.command ? CommandTable::CodeText(*trigger.command) + " " + nth : nth;
}

// What a trigger takes, for an error answer: "a command code from A0 to A7 or 'request', then a count from 1".
std::string TriggerForm() {
    return "a command code from " + CommandTable::CodeText(CommandTable::Entries.front().code) + " to " +
           CommandTable::CodeText(CommandTable::Entries.back().code) + " or 'request', then a count from 1";
}

std::string ArmFault(const std::vector<std::string_view> &words, RequestFaults &faults) {
    const auto fault = words.size() == 4 ? Faults::Named(words[1]) : std::nullopt;
    const auto trigger = words.size() == 4 ? TriggerOf(words[2], words[3]) : std::nullopt;
    if (!fault || !trigger)
        return Error("fault", "a fault (" + Faults::NameList() + ") and " + TriggerForm(), words);
    faults.Arm(*fault, trigger->command, trigger->nth);
    return "ok " + std::string(words[1]) + " armed for " + TriggerText(*trigger);
}

// The action is tried on a copy of the field, so that one the board could not run is refused now.
std::string ArmAction(std::string_view line, const std::vector<std::string_view> &words, Field &field,
                      RequestFaults &faults) {
    const auto trigger = words.size() >= 4 ? TriggerOf(words[1], words[2]) : std::nullopt;
    const std::string_view action = words.size() >= 4 ? line.substr(words[3].data() - line.data()) : "";
    const bool fieldCommand = words.size() >= 4 && (words[3] == "tag" || words[3] == "card" || words[3] == "remove");
    if (!trigger || !fieldCommand)
        return Error("after", TriggerForm() + ", then a tag, card or remove command", words);
    Field trial = field;
    RequestFaults none;
    const std::string answer = ControlCommands::Run(action, trial, none).value_or("");
    if (!answer.starts_with("ok "))
        return answer;
    faults.ArmAction(std::string(action), trigger->command, trigger->nth);
    return "ok '" + std::string(action) + "' armed after " + TriggerText(*trigger);
}
} // namespace

namespace ControlCommands {
std::optional<std::string> Run(std::string_view line, Field &field, RequestFaults &faults) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words.front().front() == CommentStart)
        return std::nullopt;
    const std::string_view command = words.front();
    if (command == "tag")
        return PutTag(words, field);
    if (command == "card")
        return PutCard(words, field);
    if (command == "remove")
        return Remove(words, field);
    if (command == "list")
        return List(words, field);
    if (command == "fault")
        return ArmFault(words, faults);
    if (command == "after")
        return ArmAction(line, words, field, faults);
    return "error: unknown command " + Quoted(command) + "; the commands are tag, card, remove, list, fault and after";
}

std::string TooLong(std::string_view start) {
    return "error: the line is longer than " + std::to_string(MaxLineBytes) +
           " bytes and was not run: " + Quoted(start);
}
} // namespace ControlCommands
