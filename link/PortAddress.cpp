#include "link/PortAddress.h"

#include "link/SerialError.h"

#include <QUrl>

namespace {
struct Scheme {
    QLatin1String prefix;
    PortAddress::Kind kind;
};

constexpr Scheme NetworkSchemes[] = {
    {QLatin1String("socket://"), PortAddress::Kind::Socket},
    {QLatin1String("rfc2217://"), PortAddress::Kind::Rfc2217},
};

[[noreturn]] void Reject(const QString &text) {
    throw SerialError(QStringLiteral("Invalid network port \"%1\": expected socket://HOST:PORT or "
                                     "rfc2217://HOST:PORT, such as rfc2217://192.168.1.20:3333")
                          .arg(text));
}
} // namespace

PortAddress::Kind PortAddress::KindOf(const QString &text) {
    for (const Scheme &scheme : NetworkSchemes)
        if (text.startsWith(scheme.prefix, Qt::CaseInsensitive))
            return scheme.kind;
    return Kind::Device;
}

PortAddress PortAddress::Parse(const QString &text) {
    PortAddress address;
    address.text = text;
    address.kind = KindOf(text);
    if (!address.IsNetwork())
        return address;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 || !url.path().isEmpty() || url.hasQuery() ||
        url.hasFragment() || !url.userInfo().isEmpty())
        Reject(text);
    address.host = url.host();
    address.port = static_cast<quint16>(url.port());
    return address;
}
