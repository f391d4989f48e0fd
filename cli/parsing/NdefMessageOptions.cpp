/*
 * Builds an NDEF message, or a template for one, from the options of a parsed command.
 * RecordsAsked goes through the options in order, and RecordList joins each --lang and --title to
 * the record before it. Each finished request then becomes a record in RecordOf or a template in
 * TemplateOf, both run through Made so that a refused value is reported with its option. A
 * RecordOptions set says which option names count, which lets both commands share the gathering
 * step.
 */
#include "cli/parsing/NdefMessageOptions.h"

#include "cli/parsing/CommandCall.h"
#include "cli/parsing/OptionNames.h"
#include "ndef/NdefError.h"
#include "ndef/NdefMessage.h"
#include "ndef/RecordTypes.h"
#include "ndef/TlvArea.h"
#include "operations/ExitCodes.h"
#include "operations/InputFile.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace {
// The options that make records, one set a command: `ndef write`'s, and `program`'s, whose texts are templates.
struct RecordOptions {
    QLatin1String uri;
    QLatin1String text;
    // Empty for a command that takes no media record; Names and Text then leave it out.
    std::optional<QLatin1String> mime;
    QLatin1String smartPoster;

    QStringList Names() const {
        // --lang and --title make no record, but RecordList has to see them in their place among
        // the others.
        QStringList names{uri, text, smartPoster, Opt::Lang, Opt::Title};
        if (mime)
            names << *mime;
        return names;
    }
    // "--uri, --text, --mime or --smart-poster".
    QString Text() const {
        QStringList kinds{Opt::Dashed(uri), Opt::Dashed(text)};
        if (mime)
            kinds << Opt::Dashed(*mime);
        return kinds.join(QStringLiteral(", ")) + QStringLiteral(" or ") + Opt::Dashed(smartPoster);
    }
};
const RecordOptions WriteOptions{Opt::Uri, Opt::Text, Opt::Mime, Opt::SmartPoster};
const RecordOptions TemplateOptions{Opt::NdefUri, Opt::NdefText, std::nullopt, Opt::NdefSmartPoster};

std::string Utf8(const QString &text) {
    return text.toStdString();
}

Bytes BytesOfFile(const QString &path) {
    const QByteArray content = ReadInputFile(path);
    return {content.begin(), content.end()};
}

// A record as the options ask for it: the option, its value, and the language and title that qualify it.
struct RecordAsked {
    QString option;
    QString value;
    QString language;
    // Unset means no --title was seen, which Finish refuses for a smart poster; an empty title
    // that was given counts as set.
    std::optional<QString> title;
};

// The records the options ask for, in order. A text or a smart poster is complete once the options that qualify it
// (--lang, --title) have been seen, that is at the next record or the end.
class RecordList {
public:
    explicit RecordList(const RecordOptions &options) : options(options) {}

    // For --text Hi --lang de --uri X, the text becomes pending, --lang changes its language to
    // de, and --uri finishes it and becomes pending in turn.
    void Add(const QString &option, const QString &value) {
        if (option == Opt::Lang || option == Opt::Title) {
            Qualify(option, value);
            return;
        }
        Finish();
        pending = {option, value, DefaultLanguage, {}};
    }
    std::vector<RecordAsked> Records() {
        // No later record follows the last one to finish it, so without this call it would be
        // lost.
        Finish();
        return records;
    }

private:
    void Qualify(const QString &option, const QString &value) {
        const bool lang = option == Opt::Lang;
        // Only the record just before counts: in --text A --uri B --lang de the URI is pending, so
        // --lang is refused rather than applied to the text. A second --lang or --title for the
        // same record replaces the first.
        const bool fits =
            pending && (pending->option == options.smartPoster || (lang && pending->option == options.text));
        if (!fits)
            BadInput(
                QStringLiteral("--%1 qualifies the %2 before it; none comes before '%3'")
                    .arg(option,
                         lang ? Opt::Dashed(options.text) + QStringLiteral(" or ") + Opt::Dashed(options.smartPoster)
                              : Opt::Dashed(options.smartPoster),
                         value));
        if (lang)
            pending->language = value;
        else
            pending->title = value;
    }

    void Finish() {
        if (!pending)
            return;
        // Taking the record out of pending keeps a second call from adding it again.
        const RecordAsked made = *std::exchange(pending, std::nullopt);
        // RecordOf and TemplateOf read a smart poster's title without checking for it, so none may
        // get past here untitled.
        if (made.option == options.smartPoster && !made.title)
            BadInput(QStringLiteral("%1 %2 needs %3 TEXT after it")
                         .arg(Opt::Dashed(options.smartPoster), made.value, Opt::Dashed(Opt::Title)));
        records.push_back(made);
    }

    // Held by reference, so the set must outlive the list; both sets are constants that last as
    // long as the program.
    const RecordOptions &options;
    std::optional<RecordAsked> pending;
    std::vector<RecordAsked> records;
};

std::vector<RecordAsked> RecordsAsked(const CommandCall &call, const RecordOptions &options) {
    RecordList records(options);
    const QStringList names = options.Names();
    for (const auto &[option, value] : call.ordered)
        if (names.contains(option))
            records.Add(option, value);
    return records.Records();
}

// Runs `make` for the record asked, naming the option and its value in what it refuses.
template <typename Make> auto Made(const RecordAsked &asked, Make make) {
    // Only std::invalid_argument is reworded; other exceptions go on to the caller as they are.
    try {
        return make();
    } catch (const std::invalid_argument &error) {
        BadInput(QStringLiteral("--%1 %2: %3").arg(asked.option, asked.value, QString::fromStdString(error.what())));
    }
}

// --mime TYPE:FILE. A media type holds no colon, so the first one ends it.
NdefRecord MediaRecord(const QString &value) {
    const qsizetype colon = value.indexOf(u':');
    // Refuses a missing colon (-1), an empty type (0) and an empty file name. In
    // text/vcard:card.vcf the colon is at 10, and later colons belong to the file name.
    if (colon <= 0 || colon + 1 == value.size())
        BadInput(QStringLiteral("%1 takes TYPE:FILE, such as text/vcard:card.vcf, not '%2'")
                     .arg(Opt::Dashed(Opt::Mime), value));
    return RecordTypes::Media(Utf8(value.left(colon)), BytesOfFile(value.mid(colon + 1)));
}

NdefRecord RecordOf(const RecordAsked &asked) {
    return Made(asked, [&] {
        if (asked.option == Opt::Uri)
            return RecordTypes::Uri(Utf8(asked.value));
        if (asked.option == Opt::Text)
            return RecordTypes::Text(Utf8(asked.value), Utf8(asked.language));
        if (asked.option == Opt::Mime)
            return MediaRecord(asked.value);
        // Whatever is left must be a smart poster. An option added to WriteOptions needs its own
        // branch above, or it would end up here with no title to read.
        return RecordTypes::SmartPoster(Utf8(asked.value), Utf8(*asked.title), Utf8(asked.language));
    });
}

MessageTemplate::Record TemplateOf(const RecordAsked &asked) {
    // The branches return different types, so the lambda has to name the common one. The texts are
    // parsed inside it so that Made can catch what they refuse, and a fault in the title is
    // reported under the record's option.
    return Made(asked, [&]() -> MessageTemplate::Record {
        const MessageTemplate::Text value(Utf8(asked.value));
        if (asked.option == Opt::NdefUri)
            return MessageTemplate::Uri{value};
        if (asked.option == Opt::NdefText)
            return MessageTemplate::TextRecord{value, Utf8(asked.language)};
        return MessageTemplate::SmartPoster{value, MessageTemplate::Text(Utf8(*asked.title)), Utf8(asked.language)};
    });
}

// The file's bytes, decoded as `ndef read` decodes a tag's message: what it would call malformed is not written.
Bytes RawMessage(const QString &path) {
    const Bytes message = BytesOfFile(path);
    try {
        // Decoded only as a check; the result is dropped and the file's bytes are returned
        // unchanged.
        RecordTypes::DecodeMessage(message);
    } catch (const NdefError &error) {
        BadInput(QStringLiteral("%1 holds no NDEF message: %2").arg(path, QString::fromStdString(error.what())));
    }
    return message;
}
} // namespace

Bytes NdefMessageFromOptions(const CommandCall &call) {
    const bool raw = call.Has(Opt::Message);
    std::vector<NdefRecord> made;
    // Records are made before the checks below, so a faulty record is reported ahead of a clash
    // with --message.
    for (const RecordAsked &asked : RecordsAsked(call, WriteOptions))
        made.push_back(RecordOf(asked));
    if (raw && !made.empty())
        BadInput(QStringLiteral("%1 gives the whole message; it takes no %2 beside it")
                     .arg(Opt::Dashed(Opt::Message), WriteOptions.Text()));
    if (!raw && made.empty())
        BadInput(QStringLiteral("%1 needs a record: %2, or %3 FILE")
                     .arg(call.name, WriteOptions.Text(), Opt::Dashed(Opt::Message)));
    const Bytes message = raw ? RawMessage(call.Value(Opt::Message)) : NdefMessage::Encode(made);
    // Applies to raw and encoded messages alike; one of exactly Tlv::MaxLength bytes still passes.
    if (message.size() > Tlv::MaxLength)
        BadInput(QStringLiteral("The message takes %1 bytes; an NDEF TLV holds at most %2")
                     .arg(message.size())
                     .arg(Tlv::MaxLength));
    return message;
}

bool HasNdefTemplate(const CommandCall &call) {
    // --lang and --title do not count, as neither makes a record alone.
    return call.Has(TemplateOptions.uri) || call.Has(TemplateOptions.text) || call.Has(TemplateOptions.smartPoster);
}

std::optional<MessageTemplate::Message> NdefTemplateFromOptions(const CommandCall &call) {
    std::vector<MessageTemplate::Record> records;
    for (const RecordAsked &asked : RecordsAsked(call, TemplateOptions))
        records.push_back(TemplateOf(asked));
    // A --lang or --title with no record before it does not get this far: RecordList has already
    // refused it.
    if (records.empty())
        return std::nullopt;
    return MessageTemplate::Message(std::move(records));
}
