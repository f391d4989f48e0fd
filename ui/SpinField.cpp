/*
 * Joins a line edit and two arrow buttons into one number field. The edit's text is the sole store
 * of the value: value() parses it at each call, setValue() writes it back clamped, and Step() goes
 * through both. An event filter sees the edit's keys and loss of focus first, to step, refuse
 * characters or clamp.
 */
#include "ui/SpinField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int ButtonWidth = 13;

QToolButton *StepButton(Qt::ArrowType arrow, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // Keeps the focus in the edit: Tab skips the buttons and a click on them does not take it
    // away.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

SpinField::SpinField(int minimum, int maximum, QWidget *parent)
    : QWidget(parent), min(minimum), max(maximum), edit(new QLineEdit(this)), up(StepButton(Qt::UpArrow, this)),
      down(StepButton(Qt::DownArrow, this)) {
    setFocusProxy(edit);
    edit->installEventFilter(this);
    connect(up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
    setValue(minimum);
}

void SpinField::setMinimum(int minimum) {
    min = minimum;
    // std::clamp in setValue needs min <= max. With the range 0 to 10 and the value 5, a new
    // minimum of 20 gives the range 20 to 20 and the value 20.
    max = std::max(max, minimum);
    setValue(value());
}

void SpinField::setMaximum(int maximum) {
    max = maximum;
    min = std::min(min, maximum);
    setValue(value());
}

int SpinField::value() const {
    bool ok = false;
    const int number = edit->text().trimmed().toInt(&ok);
    return ok ? number : min;
}

void SpinField::setValue(int value) {
    edit->setText(QString::number(std::clamp(value, min, max)));
}

QString SpinField::text() const {
    return edit->text();
}

void SpinField::setText(const QString &text) {
    edit->setText(text);
}

void SpinField::Step(int delta) {
    // With the range 0 to 100, a typed 250 becomes 100 on a step either way.
    setValue(value() + delta);
}

void SpinField::ClampOnLeave() {
    bool ok = false;
    const int number = edit->text().trimmed().toInt(&ok);
    if (ok && (number < min || number > max))
        setValue(number);
}

bool SpinField::Typeable(const QString &typed) const {
    // front() needs a text that is not empty; eventFilter checks that before calling.
    const QChar c = typed.front();
    // Enter is coded below 32 and would pass the control key test, so it is refused first.
    if (c == u'\r' || c == u'\n')
        return false;
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == locale().decimalPoint().front() ||
           c.unicode() < 32;
}

bool SpinField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
        // Delete can carry the character 127, which Typeable refuses, so it is let through by its
        // key.
        if (!key->text().isEmpty() && key->key() != Qt::Key_Delete && !Typeable(key->text())) {
            QApplication::beep();
            return true;
        }
    } else if (watched == edit && event->type() == QEvent::FocusOut) {
        ClampOnLeave();
    }
    return QWidget::eventFilter(watched, event);
}

void SpinField::resizeEvent(QResizeEvent *) {
    const int buttonsLeft = width() - ButtonWidth;
    const int half = height() / 2;
    edit->setGeometry(0, 0, buttonsLeft, height());
    up->setGeometry(buttonsLeft, 0, ButtonWidth, half);
    // Takes the odd pixel: a height of 21 is split into 10 and 11.
    down->setGeometry(buttonsLeft, half, ButtonWidth, height() - half);
}
