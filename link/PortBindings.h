#pragma once

#include <QString>

// Which serial device each port number of the port list stands for.
struct PortBindings {
    QString com1;
    QString com2;

    // COM1/COM2 on Windows, the first two on-board serial ports elsewhere.
    static PortBindings Defaults();
    QString PathOf(int portNumber) const;
};
