/*
 * Translates between a settings text and QSerialPort's values, and counts the bits a character
 * takes on the line. Parse and Text share the two tables below, so what Text writes for a listed
 * value Parse reads back. Parse checks the four parts in order and throws at the first bad one, so
 * a caller gets complete settings or none.
 */
#include "link/LineSettings.h"

#include "link/SerialError.h"

#include <QStringList>

#include <optional>

namespace {
// How the settings text writes parity and stop bits.
struct ParityLetter {
    QLatin1String letter;
    QSerialPort::Parity parity;
};
// Letters must be in lower case here: Parse lowers its input before comparing, so N is read as n.
constexpr ParityLetter ParityLetters[] = {
    {QLatin1String("n"), QSerialPort::NoParity},    {QLatin1String("e"), QSerialPort::EvenParity},
    {QLatin1String("o"), QSerialPort::OddParity},   {QLatin1String("m"), QSerialPort::MarkParity},
    {QLatin1String("s"), QSerialPort::SpaceParity},
};

struct StopBitsText {
    QLatin1String text;
    QSerialPort::StopBits stopBits;
};
constexpr StopBitsText StopBitsTexts[] = {
    {QLatin1String("1"), QSerialPort::OneStop},
    {QLatin1String("1.5"), QSerialPort::OneAndHalfStop},
    {QLatin1String("2"), QSerialPort::TwoStop},
};

[[noreturn]] void Reject(const QString &text) {
    throw SerialError(QStringLiteral("Invalid port settings \"%1\": expected speed,parity,data bits,stop bits "
                                     "such as 19200,n,8,1")
                          .arg(text));
}

// The value of the row whose text is `text`, none when no row's is.
template <typename Row, std::size_t Count, typename Value, typename Text>
std::optional<Value> Find(const Row (&rows)[Count], Value Row::*value, Text Row::*name, const QString &text) {
    for (const Row &row : rows)
        if (row.*name == text)
            return row.*value;
    return std::nullopt;
}

// The text of the row whose value is `value`.
template <typename Row, std::size_t Count, typename Value, typename Text>
QString TextOf(const Row (&rows)[Count], Value Row::*value, Text Row::*name, Value wanted) {
    for (const Row &row : rows)
        if (row.*value == wanted)
            return row.*name;
    // A value without a row gives an empty part, which Parse would refuse.
    return {};
}
} // namespace

LineSettings LineSettings::Parse(const QString &text) {
    // Empty parts are kept, so "19200,n,8" has three parts and "19200,n,8,1," has five; both are
    // refused.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        Reject(text);

    LineSettings settings;
    bool ok = false;
    settings.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || settings.baudRate <= 0)
        Reject(text);

    const auto parity = Find(ParityLetters, &ParityLetter::parity, &ParityLetter::letter, parts[1].trimmed().toLower());
    if (!parity)
        Reject(text);
    settings.parity = *parity;

    const int dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8)
        Reject(text);
    // The cast relies on the QSerialPort::DataBits values from 5 to 8 being the numbers of bits
    // themselves, so the range check has to come first.
    settings.dataBits = static_cast<QSerialPort::DataBits>(dataBits);

    // Compared as text, not as a number: 1.5 is found, 1.50 is refused.
    const auto stopBits = Find(StopBitsTexts, &StopBitsText::stopBits, &StopBitsText::text, parts[3].trimmed());
    if (!stopBits)
        Reject(text);
    settings.stopBits = *stopBits;
    return settings;
}

QString LineSettings::Text() const {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baudRate)
        .arg(TextOf(ParityLetters, &ParityLetter::parity, &ParityLetter::letter, parity))
        .arg(static_cast<int>(dataBits))
        .arg(TextOf(StopBitsTexts, &StopBitsText::stopBits, &StopBitsText::text, stopBits));
}

int LineSettings::BitsPerCharacter() const {
    const int parityBits = parity == QSerialPort::NoParity ? 0 : 1;
    // Rounding 1.5 up makes BoardLink's drain limit longer rather than shorter. 19200,n,8,1 gives
    // 1 + 8 + 0 + 1 = 10 bits; 9600,e,7,1.5 gives 1 + 7 + 1 + 2 = 11.
    const int stopBitCount = stopBits == QSerialPort::OneStop ? 1 : 2;
    return 1 + dataBits + parityBits + stopBitCount;
}
