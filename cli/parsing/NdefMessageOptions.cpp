#include "cli/parsing/NdefMessageOptions.h"

#include "cli/parsing/CommandCall.h"
#include "cli/parsing/OptionNames.h"
#include "ndef/NdefError.h"
#include "ndef/NdefMessage.h"
#include "ndef/RecordTypes.h"
#include "ndef/TlvArea.h"
#include "operations/ExitCodes.h"
#include "operations/InputFile.h"

#include <stdexcept>
#include <utility>

namespace {
const QStringList RecordOptions{Opt::Uri, Opt::Text, Opt::Lang, Opt::Mime, Opt::SmartPoster, Opt::Title};

std::string Utf8(const QString &text) {
    return text.toStdString();
}

Bytes BytesOfFile(const QString &path) {
    const QByteArray content = ReadInputFile(path);
    return {content.begin(), content.end()};
}

// "--uri, --text, --mime or --smart-poster".
QString RecordOptionsText() {
    return QStringLiteral("%1, %2, %3 or %4")
        .arg(Opt::Dashed(Opt::Uri), Opt::Dashed(Opt::Text), Opt::Dashed(Opt::Mime), Opt::Dashed(Opt::SmartPoster));
}

// --mime TYPE:FILE. A media type holds no colon, so the first one ends it.
NdefRecord MediaRecord(const QString &value) {
    const qsizetype colon = value.indexOf(u':');
    if (colon <= 0 || colon + 1 == value.size())
        BadInput(QStringLiteral("%1 takes TYPE:FILE, such as text/vcard:card.vcf, not '%2'")
                     .arg(Opt::Dashed(Opt::Mime), value));
    return RecordTypes::Media(Utf8(value.left(colon)), BytesOfFile(value.mid(colon + 1)));
}

// The records of the options, in order. A text or a smart poster is made once the options that qualify it
// (--lang, --title) have been seen, that is at the next record or the end.
class RecordList {
public:
    void Add(const QString &option, const QString &value) {
        if (option == Opt::Lang || option == Opt::Title) {
            Qualify(option, value);
            return;
        }
        Finish();
        pending = {option, value, DefaultLanguage, {}};
        if (option == Opt::Mime)
            Finish();
    }
    std::vector<NdefRecord> Records() {
        Finish();
        return records;
    }

private:
    struct Pending {
        QString option;
        QString value;
        QString language;
        std::optional<QString> title;
    };

    void Qualify(const QString &option, const QString &value) {
        const bool lang = option == Opt::Lang;
        const bool fits = pending && (pending->option == Opt::SmartPoster || (lang && pending->option == Opt::Text));
        if (!fits)
            BadInput(QStringLiteral("--%1 qualifies the %2 before it; none comes before '%3'")
                         .arg(option,
                              lang ? Opt::Dashed(Opt::Text) + QStringLiteral(" or ") + Opt::Dashed(Opt::SmartPoster)
                                   : Opt::Dashed(Opt::SmartPoster),
                              value));
        if (option == Opt::Lang)
            pending->language = value;
        else
            pending->title = value;
    }

    void Finish() {
        if (!pending)
            return;
        const Pending made = *std::exchange(pending, std::nullopt);
        try {
            if (made.option == Opt::Uri)
                records.push_back(RecordTypes::Uri(Utf8(made.value)));
            else if (made.option == Opt::Text)
                records.push_back(RecordTypes::Text(Utf8(made.value), Utf8(made.language)));
            else if (made.option == Opt::Mime)
                records.push_back(MediaRecord(made.value));
            else if (made.title)
                records.push_back(RecordTypes::SmartPoster(Utf8(made.value), Utf8(*made.title), Utf8(made.language)));
            else
                BadInput(QStringLiteral("%1 %2 needs %3 TEXT after it")
                             .arg(Opt::Dashed(Opt::SmartPoster), made.value, Opt::Dashed(Opt::Title)));
        } catch (const std::invalid_argument &error) {
            BadInput(QStringLiteral("--%1 %2: %3").arg(made.option, made.value, QString::fromStdString(error.what())));
        }
    }

    std::optional<Pending> pending;
    std::vector<NdefRecord> records;
};

// The file's bytes, decoded as `ndef read` decodes a tag's message: what it would call malformed is not written.
Bytes RawMessage(const QString &path) {
    const Bytes message = BytesOfFile(path);
    try {
        RecordTypes::DecodeMessage(message);
    } catch (const NdefError &error) {
        BadInput(QStringLiteral("%1 holds no NDEF message: %2").arg(path, QString::fromStdString(error.what())));
    }
    return message;
}
} // namespace

Bytes NdefMessageFromOptions(const CommandCall &call) {
    const bool raw = call.Has(Opt::Message);
    RecordList records;
    for (const auto &[option, value] : call.ordered)
        if (RecordOptions.contains(option))
            records.Add(option, value);
    std::vector<NdefRecord> made = records.Records();
    if (raw && !made.empty())
        BadInput(QStringLiteral("%1 gives the whole message; it takes no %2 beside it")
                     .arg(Opt::Dashed(Opt::Message), RecordOptionsText()));
    if (!raw && made.empty())
        BadInput(QStringLiteral("%1 needs a record: %2, or %3 FILE")
                     .arg(call.name, RecordOptionsText(), Opt::Dashed(Opt::Message)));
    const Bytes message = raw ? RawMessage(call.Value(Opt::Message)) : NdefMessage::Encode(made);
    if (message.size() > Tlv::MaxLength)
        BadInput(QStringLiteral("The message takes %1 bytes; an NDEF TLV holds at most %2")
                     .arg(message.size())
                     .arg(Tlv::MaxLength));
    return message;
}
