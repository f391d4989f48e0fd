// quorvan-bench-window DEVICE: the tool's window as quorvan-host shows it, with COM1 bound to DEVICE,
// connected by a click on "连接" (the window offers no other way to connect without an operator).
// Prints "connected" once the board has accepted it, then runs until it is ended.
#include "ui/ApplicationSetup.h"
#include "ui/untFrmMain.h"

#include <QApplication>
#include <QPushButton>

#include <iostream>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: quorvan-bench-window DEVICE\n";
        return 2;
    }
    SetUpApplication();
    TFrmMain window(PortBindings{QString::fromLocal8Bit(argv[1]), QString()});
    window.show();
    window.btnConnect->click();
    while (!window.Connected())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::cout << "connected" << std::endl;
    return QApplication::exec();
}
