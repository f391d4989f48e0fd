/*
 * Classifies a port text by comparing its start with a table of network schemes, and makes the
 * channel for the kind found. Parse builds on Named and adds the host and port, which only a
 * network address carries; the help texts, the completion prefixes and the error message read the
 * same table. An address keeps a pointer to its table row, and a null pointer means a local
 * device.
 */
#include "link/PortAddress.h"

#include "link/NetworkChannel.h"
#include "link/Rfc2217Channel.h"
#include "link/SerialChannel.h"
#include "link/SerialError.h"

#include <QUrl>

// A kind of address on the network: its prefix, what the help says it is, and the channel that opens it.
struct PortScheme {
    QLatin1String prefix;
    QLatin1String described;
    PortChannel *(*newChannel)(QObject *parent);
};

namespace {
template <typename Channel> PortChannel *New(QObject *parent) {
    return new Channel(parent);
}

// A row added here is at once recognised, described and completed; the last row also supplies the
// scheme of the example in Reject.
const PortScheme Schemes[] = {
    {NetworkChannel::Scheme, QLatin1String("raw TCP"), New<NetworkChannel>},
    {Rfc2217Channel::Scheme, QLatin1String("Telnet with the COM-port option, which sets the speed on the far side"),
     New<Rfc2217Channel>},
};

// The address the messages give as an example, on the table's last scheme.
constexpr QLatin1String ExampleHostAndPort("192.168.1.20:3333");

QString Form(const PortScheme &scheme) {
    return scheme.prefix + QLatin1String("HOST:PORT");
}

// "a, b or c"
QString Alternatives(const QStringList &each) {
    // The short case also covers an empty list, on which last() must not be called.
    return each.size() < 2
               ? each.join(QString())
               : each.first(each.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + each.last();
}

[[noreturn]] void Reject(const QString &text) {
    throw SerialError(QStringLiteral("Invalid network port \"%1\": expected %2, such as %3%4")
                          .arg(text, PortAddress::NetworkForms(), std::end(Schemes)[-1].prefix, ExampleHostAndPort));
}
} // namespace

PortChannel *PortAddress::NewChannel(QObject *parent) const {
    return scheme ? scheme->newChannel(parent) : new SerialChannel(parent);
}

PortAddress PortAddress::Named(const QString &text) {
    PortAddress address;
    address.text = text;
    // A text that matches no prefix leaves scheme null, so even a mistyped scheme counts as a
    // local device.
    for (const PortScheme &each : Schemes)
        if (text.startsWith(each.prefix, Qt::CaseInsensitive))
            address.scheme = &each;
    return address;
}

PortAddress PortAddress::Parse(const QString &text) {
    PortAddress address = Named(text);
    if (!address.IsNetwork())
        return address;
    const QUrl url(text, QUrl::StrictMode);
    // port() is -1 when the text has none, so one test catches that and 0; a port above 65535
    // already makes the URL invalid, which keeps the cast below lossless.
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 || !url.path().isEmpty() || url.hasQuery() ||
        url.hasFragment() || !url.userInfo().isEmpty())
        Reject(text);
    address.host = url.host();
    address.port = static_cast<quint16>(url.port());
    return address;
}

QString PortAddress::NetworkForms() {
    QStringList forms;
    for (const PortScheme &each : Schemes)
        forms << Form(each);
    return Alternatives(forms);
}

QString PortAddress::NetworkFormsDescribed() {
    QStringList forms;
    for (const PortScheme &each : Schemes)
        forms << QStringLiteral("%1 (%2)").arg(Form(each), each.described);
    return Alternatives(forms);
}

QStringList PortAddress::NetworkPrefixes() {
    QStringList prefixes;
    for (const PortScheme &each : Schemes)
        prefixes << each.prefix;
    return prefixes;
}
