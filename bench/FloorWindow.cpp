// quorvan-bench-floor: the least a Qt Widgets program does to show a window: one label in a window the
// size of the tool's. The start-up floor the tool's window is measured against.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {
constexpr QSize ToolWindowSize(506, 527); // the client size of the tool's window
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(ToolWindowSize);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Quorvan系列上位机演示程序"), &window));
    window.show();
    return QApplication::exec();
}
