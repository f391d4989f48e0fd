#pragma once

#include "ndef/Bytes.h"

#include <array>
#include <string>
#include <variant>
#include <vector>

// An NDEF message made for each tag: records whose texts hold fields the tag fills in. `{uid}` is the tag's
// identifier and `{serial}` its serial number, as the programs print them; `{{` and `}}` write a brace.
namespace MessageTemplate {
enum class Field { Uid, Serial };
// The fields' names, in the order of Field, as a template writes them between braces.
inline constexpr std::array<const char *, 2> FieldNames{"uid", "serial"};

// What the fields of one tag hold.
struct Values {
    std::string uid;
    std::string serial;
};

// A text with fields. Throws std::invalid_argument naming an unknown field or a brace left alone.
class Text {
public:
    explicit Text(const std::string &pattern);

    std::string Filled(const Values &values) const;
    bool Uses(Field field) const;

private:
    std::vector<std::variant<std::string, Field>> parts;
};

// The record kinds a template makes, as `ndef write` makes them.
struct Uri {
    Text uri;
};
struct TextRecord {
    Text text;
    std::string language;
};
struct SmartPoster {
    Text uri;
    Text title;
    std::string language;
};
using Record = std::variant<Uri, TextRecord, SmartPoster>;

class Message {
public:
    explicit Message(std::vector<Record> records) : records(std::move(records)) {}

    // The message's bytes for one tag. Throws std::invalid_argument where a filled text makes no record.
    Bytes Made(const Values &values) const;
    bool Uses(Field field) const;

private:
    std::vector<Record> records;
};
} // namespace MessageTemplate
