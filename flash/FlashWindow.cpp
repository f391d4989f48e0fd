/*
 * Builds a fixed-size frameless window, paints its background and closes it on a click or when its
 * timer runs out, whichever comes first; either way closing also deletes it.
 */
#include "flash/FlashWindow.h"

#include "BuildSettings.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A size in pixels does not follow the screen's DPI as points do, so the text stays in proportion
// to the fixed window.
QLabel *CentredLabel(const QString &text, int pixelSize, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white"));
    return label;
}
} // namespace

FlashWindow::FlashWindow(const QString &programName)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Closing deletes the object, so it must be created with new, and a pointer kept to it must
    // notice the deletion, as the QPointer in ShowFlash does.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FlashWindow"));
    setFixedSize(360, 200);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(CentredLabel(programName, 18, this));
    layout->addWidget(CentredLabel(tr("版本 %1").arg(QLatin1String(BuildSettings::Version)), 13, this));
    layout->addWidget(CentredLabel(QLatin1String(BuildSettings::MakerHost), 13, this));
    layout->addStretch();
    layout->addWidget(CentredLabel(tr("单击关闭"), 11, this));

    // With this as the context, the call is dropped if a click has already deleted the window.
    QTimer::singleShot(ShowMilliseconds, this, &QWidget::close);
}

void FlashWindow::mousePressEvent(QMouseEvent *) {
    close();
}

void FlashWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    gradient.setColorAt(1, QColor(0x0b, 0x24, 0x47));
    painter.fillRect(rect(), gradient);
}
