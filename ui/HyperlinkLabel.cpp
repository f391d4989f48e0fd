#include "ui/HyperlinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>

HyperlinkLabel::HyperlinkLabel(QWidget *parent) : QLabel(parent), urlOpener(&QDesktopServices::openUrl) {
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop); // the fixed height is the font's: keep the underline inside
    QFont underlined;                           // only the underline is ours; the rest follows the parent's font
    underlined.setUnderline(true);
    setFont(underlined);
    Paint(Qt::red);
}

void HyperlinkLabel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    emit clicked();
    if (!target.isEmpty() && urlOpener(target) && !visited) {
        visited = true;
        Paint(QColor(128, 0, 128));
    }
}

void HyperlinkLabel::Paint(const QColor &color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}
