// A message made for each tag from a template, and the order of the writes that put it on the tag: cut after any
// write, a tag holds what it held, no container, an empty message or the whole new message.

#include "ndef/CapabilityContainer.h"
#include "ndef/MessagePlacement.h"
#include "ndef/MessageTemplate.h"
#include "ndef/NdefError.h"
#include "ndef/NdefMessage.h"
#include "ndef/RecordTypes.h"
#include "ndef/TlvArea.h"
#include "ndef/Type5Tag.h"
#include "protocol/HexBytes.h"

#include <QTest>

#include <stdexcept>

namespace {
constexpr std::size_t BlockSize = 4;
constexpr std::size_t Size = 256; // the board's own tag: 64 blocks
const MessageTemplate::Values Tag{"E004010000000041", "00001000"};

// What a reader finds in the memory: "no container", "empty", the message's bytes, or the error.
QString Reading(ByteView memory) {
    try {
        const std::optional<Type5Tag::Found> found = Type5Tag::Decode(memory);
        if (!found)
            return QStringLiteral("no container");
        return found->records.empty() ? QStringLiteral("empty")
                                      : QString::fromStdString(HexDigits(NdefMessage::Encode(found->records)));
    } catch (const NdefError &error) {
        return QStringLiteral("error: ") + error.what();
    }
}

std::vector<Type5Tag::BlockWrite> InOrder(const MessagePlacement::Stages &stages) {
    std::vector<Type5Tag::BlockWrite> writes;
    for (const auto &stage : stages)
        writes.insert(writes.end(), stage.begin(), stage.end());
    return writes;
}

void Apply(Bytes &memory, const Type5Tag::BlockWrite &write) {
    std::ranges::copy(write.data, memory.begin() + static_cast<std::ptrdiff_t>(write.block * BlockSize));
}

Bytes WithTlvs(const Bytes &container, const Bytes &message, std::size_t size = Size) {
    Bytes memory(size, 0);
    Bytes head = container;
    const Bytes header = Tlv::Header(Tlv::NdefMessage, message.size());
    head.insert(head.end(), header.begin(), header.end());
    head.insert(head.end(), message.begin(), message.end());
    head.push_back(Tlv::Terminator);
    std::ranges::copy(head, memory.begin());
    return memory;
}

Bytes UriMessage(const std::string &text) {
    return NdefMessage::Encode({RecordTypes::Uri(text)});
}

// How the station plans a tag: alone, over the tag's memory; with a dump, over the dump's image, knowing only the
// tag's block 0.
enum class Plan { Alone, AloneOverAnything, Dump };

MessagePlacement::Stages Planned(Plan plan, const Bytes &memory, const Bytes &message, const Bytes &dump) {
    if (plan == Plan::Dump)
        return MessagePlacement::BehindNoContainer(ByteView(memory).first(BlockSize),
                                                   MessagePlacement::InFormatted(dump, Size, BlockSize, message).image,
                                                   BlockSize);
    std::optional<Type5Tag::Contents> contents;
    try {
        contents = Type5Tag::Read(memory, Size);
    } catch (const NdefError &) {
    }
    if (!contents || !contents->cc.WritingGranted())
        return MessagePlacement::BehindNoContainer(memory, MessagePlacement::InBlank(Size, BlockSize, message).image,
                                                   BlockSize);
    return MessagePlacement::InPlace(memory, BlockSize, Type5Tag::MessageOffset(*contents), contents->AreaEnd(),
                                     message);
}
} // namespace

Q_DECLARE_METATYPE(Plan)

class tst_MessagePlacement : public QObject {
    Q_OBJECT

private slots:
    void templatesFillTheirFields_data();
    void templatesFillTheirFields();
    void everyTagsMessageHasTheSameSize();
    void aTornWriteLeavesWhatWasThereNoContainerAnEmptyOrTheNewMessage_data();
    void aTornWriteLeavesWhatWasThereNoContainerAnEmptyOrTheNewMessage();
    void aBlankTagGetsOnlyTheBlocksTheMessageTakes();
    void dataWhereTheMessageGoesIsFound_data();
    void dataWhereTheMessageGoesIsFound();
};

void tst_MessagePlacement::templatesFillTheirFields_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("filled"); // or the error's start
    QTest::newRow("both fields") << "https://example.com/p/{serial}?t={uid}"
                                 << "https://example.com/p/00001000?t=E004010000000041";
    QTest::newRow("no field") << "plain"
                              << "plain";
    QTest::newRow("doubled braces") << "{{uid}} a}}b{{"
                                    << "{uid} a}b{";
    QTest::newRow("a field in braces") << "{{{serial}}}"
                                       << "{00001000}";
    QTest::newRow("unknown field") << "x{id}"
                                   << "error: unknown field {id}";
    QTest::newRow("empty field") << "{}"
                                 << "error: unknown field {}";
    QTest::newRow("field left open") << "a{uid"
                                     << "error: a { at character 2 closes no field";
    QTest::newRow("field in a field") << "{u{uid}}"
                                      << "error: a { at character 1 closes no field";
    QTest::newRow("lone closing brace") << "a}b"
                                        << "error: a } at character 2 closes no field";
}

void tst_MessagePlacement::templatesFillTheirFields() {
    QFETCH(QString, pattern);
    QFETCH(QString, filled);
    try {
        QCOMPARE(QString::fromStdString(MessageTemplate::Text(pattern.toStdString()).Filled(Tag)), filled);
    } catch (const std::invalid_argument &error) {
        QVERIFY2(QString::fromStdString(error.what()).startsWith(filled.mid(7)) && filled.startsWith("error: "),
                 error.what());
    }
}

// The start of a run checks the size of one message for all: the fields are as wide for every tag, and no field
// can make or unmake a URI's abbreviation, whose prefixes hold no hexadecimal digit in upper case.
void tst_MessagePlacement::everyTagsMessageHasTheSameSize() {
    using namespace MessageTemplate;
    const Message message({Uri{Text("{serial}tp://{uid}")}, Uri{Text("h{uid}")},
                           TextRecord{Text("{uid} {serial}"), "en"},
                           SmartPoster{Text("https://www.{serial}"), Text("{uid}"), "de"}});
    const std::size_t size = message.Made(Tag).size();
    for (const Values &other : {Values{"0000000000000000", "99999999"}, Values{"FFFFFFFFFFFFFFFF", "FFFFFFFF"}})
        QCOMPARE(message.Made(other).size(), size);
    QVERIFY(message.Uses(Field::Uid) && message.Uses(Field::Serial));
    QVERIFY(!Message({Uri{Text("https://example.com/{serial}")}}).Uses(Field::Uid));
}

void tst_MessagePlacement::aTornWriteLeavesWhatWasThereNoContainerAnEmptyOrTheNewMessage_data() {
    QTest::addColumn<Plan>("plan");
    QTest::addColumn<Bytes>("memory");
    QTest::addColumn<Bytes>("dump");
    const Bytes container = CapabilityContainer::ForMemory(Size).bytes;
    const Bytes other = UriMessage("https://www.example.org/another/tag's/rather/long/address");
    Bytes denied = WithTlvs(container, other);
    denied[1] |= 0x03; // write access 3: never
    Bytes malformed = WithTlvs(container, other);
    malformed[5] = 0xF0; // the TLV's length runs past the memory
    const Bytes blank(Size, 0);
    QTest::newRow("a blank tag, formatted on the way") << Plan::Alone << blank << Bytes{};
    QTest::newRow("a formatted tag, its message empty") << Plan::Alone << WithTlvs(container, {}) << Bytes{};
    QTest::newRow("another message (--force)") << Plan::Alone << WithTlvs(container, other) << Bytes{};
    QTest::newRow("a container that denies writing (--force)") << Plan::AloneOverAnything << denied << Bytes{};
    QTest::newRow("malformed NDEF data (--force)") << Plan::AloneOverAnything << malformed << Bytes{};
    QTest::newRow("a dump over a tag holding another message")
        << Plan::Dump << WithTlvs(container, other) << WithTlvs(container, {});
    QTest::newRow("a dump over a blank tag") << Plan::Dump << blank << WithTlvs(container, UriMessage("https://x.y"));
}

// Cut after each write, and then from each state the tag is left in, as a tag taken away and put back is planned
// again: a reader finds what the tag held, no container, an empty message or the new message, and the new message
// once all is written.
void tst_MessagePlacement::aTornWriteLeavesWhatWasThereNoContainerAnEmptyOrTheNewMessage() {
    QFETCH(Plan, plan);
    QFETCH(Bytes, memory);
    QFETCH(Bytes, dump);
    const Bytes message = MessageTemplate::Message(
                              {MessageTemplate::Uri{MessageTemplate::Text("https://example.com/p/{serial}?t={uid}")}})
                              .Made(Tag);
    const QString before = Reading(memory);
    const QString wanted = QString::fromStdString(HexDigits(message));
    const QStringList allowed{before, QStringLiteral("no container"), QStringLiteral("empty"), wanted};
    const std::vector<Type5Tag::BlockWrite> writes = InOrder(Planned(plan, memory, message, dump));
    QVERIFY(!writes.empty());
    Bytes torn = memory;
    for (std::size_t cut = 0; cut <= writes.size(); ++cut) {
        QVERIFY2(allowed.contains(Reading(torn)),
                 qPrintable(QStringLiteral("after %1 writes: %2").arg(cut).arg(Reading(torn))));
        Bytes resumed = torn;
        for (const Type5Tag::BlockWrite &write : InOrder(Planned(plan, torn, message, dump))) {
            Apply(resumed, write);
            QVERIFY2(allowed.contains(Reading(resumed)), qPrintable(Reading(resumed)));
        }
        QCOMPARE(Reading(resumed), wanted);
        if (cut < writes.size())
            Apply(torn, writes[cut]);
    }
}

// The least traffic: the blocks the container, the message and its terminator take, block 0 last.
void tst_MessagePlacement::aBlankTagGetsOnlyTheBlocksTheMessageTakes() {
    const Bytes message = UriMessage("https://example.com/p/00001000?t=E004010000000041");
    const MessagePlacement::Laid laid = MessagePlacement::InBlank(Size, BlockSize, message);
    QCOMPARE(laid.extent, 4 + 2 + message.size() + 1);
    const MessagePlacement::Stages stages = MessagePlacement::BehindNoContainer(Bytes(Size, 0), laid.image, BlockSize);
    QCOMPARE(stages.size(), 2u);
    QCOMPARE(stages[0].size(), (laid.extent + 3) / 4 - 1);
    QCOMPARE(stages[0].front().block, 1u);
    QCOMPARE(stages[1].size(), 1u);
    QCOMPARE(stages[1][0].block, 0u);
    QVERIFY(MessagePlacement::BehindNoContainer(laid.image, laid.image, BlockSize).empty());
}

void tst_MessagePlacement::dataWhereTheMessageGoesIsFound_data() {
    QTest::addColumn<Bytes>("memory");
    QTest::addColumn<int>("offset"); // -1: none
    const Bytes container = CapabilityContainer::ForMemory(Size).bytes;
    const Bytes own = UriMessage("https://example.com/p/00001000");
    QTest::newRow("an empty message") << WithTlvs(container, {}) << -1;
    QTest::newRow("its own message") << WithTlvs(container, own) << -1;
    // The two differ in their last digit alone, the 27th byte of the message after the TLV's header at 4.
    QTest::newRow("another message") << WithTlvs(container, UriMessage("https://example.com/p/00001001")) << 32;
    Bytes afterTerminator = WithTlvs(container, {});
    afterTerminator[12] = 0x42;
    QTest::newRow("a byte past the terminator") << afterTerminator << 12;
    Bytes pastExtent = WithTlvs(container, {});
    pastExtent[200] = 0x42;
    QTest::newRow("a byte past where the message ends") << pastExtent << -1;
}

void tst_MessagePlacement::dataWhereTheMessageGoesIsFound() {
    QFETCH(Bytes, memory);
    QFETCH(int, offset);
    const Bytes message = UriMessage("https://example.com/p/00001000");
    const std::optional<Type5Tag::Contents> contents = Type5Tag::Read(memory, Size);
    QVERIFY(contents);
    const MessagePlacement::Laid laid = MessagePlacement::InFormatted(memory, Size, BlockSize, message);
    const std::optional<std::size_t> found = MessagePlacement::FirstDataOverwritten(memory, *contents, laid);
    QCOMPARE(found ? static_cast<int>(*found) : -1, offset);
}

QTEST_APPLESS_MAIN(tst_MessagePlacement)
#include "tst_MessagePlacement.moc"
