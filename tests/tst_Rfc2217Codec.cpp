// The client's side of the COM-port option over Telnet, fed from buffers: each request of the server answered once
// and never in a loop, the line's settings as the option writes them and the server's answers checked against them,
// and the data picked out of the stream wherever the chunks are cut.
#include "link/Rfc2217Codec.h"

#include <QtTest>

using Telnet::Bytes;

namespace {
Bytes Hex(const char *hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    return Bytes(bytes.begin(), bytes.end());
}

QByteArray Hex(const Bytes &bytes) {
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex(' ');
}

// The client after its offer, with the server's agreement to every option it asked for.
Rfc2217::Client Agreed() {
    Rfc2217::Client client;
    client.Offer();
    client.Take(Hex("FFFD2C FFFD00 FFFB00 FFFD03 FFFB03"));
    return client;
}
} // namespace

class tst_Rfc2217Codec : public QObject {
    Q_OBJECT

private slots:
    void serverRequestsAreAnsweredOnce_data() {
        QTest::addColumn<QByteArray>("server"); // what the server sends, in hex, after agreeing to the offer
        QTest::addColumn<QByteArray>("answer"); // what the client sends back
        QTest::newRow("an option we do not offer: refused") << QByteArray("FFFD01") << QByteArray("ff fc 01");
        QTest::newRow("one the server may not have: refused") << QByteArray("FFFB2C") << QByteArray("ff fe 2c");
        QTest::newRow("one in force already: no answer") << QByteArray("FFFD00 FFFB03") << QByteArray();
        QTest::newRow("one turned off: agreed once")
            << QByteArray("FFFE03 FFFE03 FFFC00") << QByteArray("ff fc 03 ff fe 00");
        QTest::newRow("a refusal of a refused option: no answer") << QByteArray("FFFC01") << QByteArray();
    }

    void serverRequestsAreAnsweredOnce() {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, answer);
        Rfc2217::Client client = Agreed();
        QVERIFY(client.ComPortAccepted());
        QCOMPARE(Hex(client.Take(Hex(server.constData())).answer), answer);
    }

    void refusedComPortOptionIsTold() {
        Rfc2217::Client client;
        QCOMPARE(Hex(client.Offer()), QByteArray("ff fb 2c ff fb 00 ff fd 00 ff fb 03 ff fd 03"));
        QVERIFY(client.Take(Hex("FFFE2C")).answer.empty()); // answers our offer: nothing to send
        QVERIFY(client.ComPortRefused());
        QVERIFY(!client.ComPortAccepted());
    }

    void lineSettingsAreSentAndTheirAnswersChecked_data() {
        QTest::addColumn<QByteArray>("answers"); // the server's, in hex
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("mismatch"); // name: set (asked)
        const char *speed = "FFFA2C65 0000E100 FFF0";
        const char *dataBits = "FFFA2C66 07 FFF0";
        const char *parity = "FFFA2C67 03 FFF0";
        const char *stopBits = "FFFA2C68 02 FFF0";
        QTest::newRow("all as asked") << QByteArray(speed) + dataBits + parity + stopBits << true << QString();
        QTest::newRow("one missing") << QByteArray(speed) + dataBits + stopBits << false << QString();
        QTest::newRow("the speed otherwise") << QByteArray("FFFA2C65 00004B00 FFF0") + dataBits + parity + stopBits
                                             << true << QStringLiteral("speed: 19200 (57600)");
        QTest::newRow("the parity otherwise")
            << QByteArray(speed) + dataBits + "FFFA2C67 01 FFF0" + stopBits << true << QStringLiteral("parity: 1 (3)");
        QTest::newRow("the stop bits empty") << QByteArray(speed) + dataBits + parity + "FFFA2C68 FFF0" << true
                                             << QStringLiteral("stop bits: nothing (2)");
    }

    void lineSettingsAreSentAndTheirAnswersChecked() {
        QFETCH(QByteArray, answers);
        QFETCH(bool, answered);
        QFETCH(QString, mismatch);
        Rfc2217::Client client = Agreed();
        const Bytes sent = client.SetLine(
            {.baudRate = 57600, .dataBits = 7, .parity = Rfc2217::Parity::Even, .stopBits = Rfc2217::StopBits::Two});
        // Speed, data bits, parity, stop bits; no flow control, DTR and RTS on; both buffers purged.
        QCOMPARE(Hex(sent), Hex(Hex("FFFA2C01 0000E100 FFF0 FFFA2C02 07 FFF0 FFFA2C03 03 FFF0 FFFA2C04 02 FFF0"
                                    "FFFA2C05 01 FFF0 FFFA2C05 08 FFF0 FFFA2C05 0B FFF0 FFFA2C0C 03 FFF0")));
        QVERIFY(!client.LineAnswered());
        client.Take(Hex(answers.constData()));
        QCOMPARE(client.LineAnswered(), answered);
        const std::optional<Rfc2217::Mismatch> found = client.LineMismatch();
        QCOMPARE(found ? QStringLiteral("%1: %2 (%3)")
                             .arg(QString::fromStdString(found->name), QString::fromStdString(found->set),
                                  QString::fromStdString(found->asked))
                       : QString(),
                 mismatch);
    }

    // Data, a request and an answer in one stream, fed a byte at a time: the data whole, the request answered, the
    // answer taken.
    void dataAndCommandsSplitWhereverCut() {
        Rfc2217::Client client = Agreed();
        client.SetLine({});
        const Bytes stream = Hex("02 FFFF 10 FFFD01 A4 FFFA2C65 00002580 FFF0 FFFA2C66 08 FFF0 FFFA2C67 01 FFF0"
                                 "FFFA2C68 01 FFF0 03");
        Bytes data, answer;
        for (const std::uint8_t b : stream) {
            const Rfc2217::Client::Taken taken = client.Take(std::span(&b, 1));
            data.insert(data.end(), taken.data.begin(), taken.data.end());
            answer.insert(answer.end(), taken.answer.begin(), taken.answer.end());
        }
        QCOMPARE(Hex(data), QByteArray("02 ff 10 a4 03"));
        QCOMPARE(Hex(answer), QByteArray("ff fc 01"));
        QVERIFY(client.LineAnswered());
        QVERIFY(!client.LineMismatch());
    }
};

QTEST_APPLESS_MAIN(tst_Rfc2217Codec)
#include "tst_Rfc2217Codec.moc"
