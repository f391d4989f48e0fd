// The Telnet stream of a serial port on the network: data with 0xFF doubled both ways, and commands picked out
// of it wherever the chunks are cut.
#include "link/TelnetCodec.h"

#include <QtTest>

using Telnet::Bytes;

namespace {
// Everything the decoder gives for the stream fed in chunks of `chunkSize` bytes.
Telnet::Decoder::Result FeedInChunks(const Bytes &stream, std::size_t chunkSize) {
    Telnet::Decoder decoder;
    Telnet::Decoder::Result all;
    for (std::size_t at = 0; at < stream.size(); at += chunkSize) {
        const auto chunk = std::span(stream).subspan(at, std::min(chunkSize, stream.size() - at));
        Telnet::Decoder::Result part = decoder.Feed(chunk);
        all.data.insert(all.data.end(), part.data.begin(), part.data.end());
        all.negotiations.insert(all.negotiations.end(), part.negotiations.begin(), part.negotiations.end());
        all.subnegotiations.insert(all.subnegotiations.end(), part.subnegotiations.begin(), part.subnegotiations.end());
    }
    return all;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes &part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}
} // namespace

class tst_TelnetCodec : public QObject {
    Q_OBJECT

private slots:
    void dataSurvivesEscapingWhereverCut_data();
    void dataSurvivesEscapingWhereverCut();
    void commandsArePickedOutOfTheData();
    void comPortCommandsDoubleFfInTheirValue();
};

void tst_TelnetCodec::dataSurvivesEscapingWhereverCut_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("no 0xFF") << QByteArray::fromHex("0210A4A603");
    QTest::newRow("one 0xFF") << QByteArray::fromHex("02FF03");
    QTest::newRow("all 0xFF") << QByteArray(300, '\xFF');
    QTest::newRow("0xFF before command bytes") << QByteArray::fromHex("FFFBFFFDFFFAFFF0FF");
    QTest::newRow("every byte") << [] {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        return all;
    }();
}

void tst_TelnetCodec::dataSurvivesEscapingWhereverCut() {
    QFETCH(QByteArray, data);
    const Bytes plain(data.begin(), data.end());
    const Bytes escaped = Telnet::EscapeData(plain);
    QCOMPARE(escaped.size(), plain.size() + static_cast<std::size_t>(data.count('\xFF')));
    for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, escaped.size()}) {
        const Telnet::Decoder::Result result = FeedInChunks(escaped, chunkSize);
        QCOMPARE(result.data, plain);
        QVERIFY(result.negotiations.empty());
        QVERIFY(result.subnegotiations.empty());
    }
}

void tst_TelnetCodec::commandsArePickedOutOfTheData() {
    // Data, a negotiation, a COM-port answer with a doubled 0xFF in its value, a NOP, more data.
    const Bytes stream = Joined(
        {{0x02, 0x41},
         Telnet::Negotiate(Telnet::Do, Telnet::ComPortOption),
         {Telnet::Iac, Telnet::Sb, Telnet::ComPortOption, 101, 0x00, 0x00, 0xFF, 0xFF, 0x01, Telnet::Iac, Telnet::Se},
         {Telnet::Iac, 241},
         {0xFF, 0xFF, 0x03}});
    for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{4}, stream.size()}) {
        const Telnet::Decoder::Result result = FeedInChunks(stream, chunkSize);
        QCOMPARE(result.data, (Bytes{0x02, 0x41, 0xFF, 0x03}));
        QCOMPARE(result.negotiations.size(), std::size_t{1});
        QCOMPARE(result.negotiations[0].verb, Telnet::Do);
        QCOMPARE(result.negotiations[0].option, Telnet::ComPortOption);
        QCOMPARE(result.subnegotiations.size(), std::size_t{1});
        QCOMPARE(result.subnegotiations[0].option, Telnet::ComPortOption);
        QCOMPARE(result.subnegotiations[0].value, (Bytes{101, 0x00, 0x00, 0xFF, 0x01}));
    }
}

void tst_TelnetCodec::comPortCommandsDoubleFfInTheirValue() {
    const Bytes speed{0x00, 0x00, 0xFF, 0xFF};
    QCOMPARE(Telnet::ComPortCommand(1, speed), (Bytes{Telnet::Iac, Telnet::Sb, Telnet::ComPortOption, 1, 0x00, 0x00,
                                                      0xFF, 0xFF, 0xFF, 0xFF, Telnet::Iac, Telnet::Se}));
    const Telnet::Decoder::Result back = FeedInChunks(Telnet::ComPortCommand(1, speed), 1);
    QCOMPARE(back.subnegotiations.size(), std::size_t{1});
    QCOMPARE(back.subnegotiations[0].value, Joined({{1}, speed}));
}

QTEST_GUILESS_MAIN(tst_TelnetCodec)
#include "tst_TelnetCodec.moc"
