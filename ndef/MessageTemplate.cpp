#include "ndef/MessageTemplate.h"

#include "ndef/NdefMessage.h"
#include "ndef/RecordTypes.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace MessageTemplate {
namespace {
template <class... Kinds> struct Overloaded : Kinds... { using Kinds::operator()...; };

Field FieldNamed(const std::string &name) {
    const auto *found = std::ranges::find_if(FieldNames, [&](const char *known) { return name == known; });
    if (found == FieldNames.end())
        throw std::invalid_argument("unknown field {" + name +
                                    "}: the fields are {uid} and {serial}, and {{ and }} "
                                    "write a brace");
    return static_cast<Field>(found - FieldNames.begin());
}

std::string LoneBrace(char brace, std::size_t at) {
    return std::string("a ") + brace + " at character " + std::to_string(at + 1) + " closes no field: write " + brace +
           brace + " for the brace itself";
}
} // namespace

Text::Text(const std::string &pattern) {
    std::string literal;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const bool doubled = i + 1 < pattern.size() && pattern[i + 1] == c;
        if ((c == '{' || c == '}') && doubled) {
            literal += c;
            ++i;
        } else if (c == '}') {
            throw std::invalid_argument(LoneBrace(c, i));
        } else if (c == '{') {
            const std::size_t close = pattern.find_first_of("{}", i + 1);
            if (close == std::string::npos || pattern[close] != '}')
                throw std::invalid_argument(LoneBrace(c, i));
            if (!literal.empty())
                parts.emplace_back(std::exchange(literal, {}));
            parts.emplace_back(FieldNamed(pattern.substr(i + 1, close - i - 1)));
            i = close;
        } else {
            literal += c;
        }
    }
    if (!literal.empty())
        parts.emplace_back(literal);
}

std::string Text::Filled(const Values &values) const {
    std::string filled;
    for (const auto &part : parts)
        filled += std::visit(Overloaded{[](const std::string &literal) { return literal; },
                                        [&](Field field) { return field == Field::Uid ? values.uid : values.serial; }},
                             part);
    return filled;
}

bool Text::Uses(Field field) const {
    return std::ranges::any_of(parts, [field](const auto &part) {
        const Field *used = std::get_if<Field>(&part);
        return used && *used == field;
    });
}

Bytes Message::Made(const Values &values) const {
    std::vector<NdefRecord> made;
    for (const Record &record : records)
        made.push_back(std::visit(Overloaded{[&](const Uri &uri) { return RecordTypes::Uri(uri.uri.Filled(values)); },
                                             [&](const TextRecord &text) {
                                                 return RecordTypes::Text(text.text.Filled(values), text.language);
                                             },
                                             [&](const SmartPoster &poster) {
                                                 return RecordTypes::SmartPoster(poster.uri.Filled(values),
                                                                                 poster.title.Filled(values),
                                                                                 poster.language);
                                             }},
                                  record));
    return NdefMessage::Encode(made);
}

bool Message::Uses(Field field) const {
    return std::ranges::any_of(records, [field](const Record &record) {
        return std::visit(
            Overloaded{[&](const Uri &uri) { return uri.uri.Uses(field); },
                       [&](const TextRecord &text) { return text.text.Uses(field); },
                       [&](const SmartPoster &poster) { return poster.uri.Uses(field) || poster.title.Uses(field); }},
            record);
    });
}
} // namespace MessageTemplate
