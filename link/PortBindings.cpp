/*
 * Picks the platform's default pair of serial devices and maps port numbers 1 and 2 to the pair
 * held, others to an empty string.
 */
#include "link/PortBindings.h"

PortBindings PortBindings::Defaults() {
#ifdef Q_OS_WIN
    return {QStringLiteral("COM1"), QStringLiteral("COM2")};
#else
    return {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")};
#endif
}

QString PortBindings::PathOf(int portNumber) const {
    switch (portNumber) {
    case 1:
        return com1;
    case 2:
        return com2;
    default:
        return {};
    }
}
