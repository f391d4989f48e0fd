#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A whole number within a range, typed or stepped with the arrow keys and the two buttons.
// Typing takes digits, "+", "-", the decimal separator and control keys other than Enter, and beeps at
// anything else. Text that is not a whole number reads as the minimum. On leaving the field a number
// outside the range becomes the nearer end; other text stays as typed.
class SpinField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
public:
    // The range 0 to 0 until it is set, as a form does after construction.
    explicit SpinField(QWidget *parent = nullptr) : SpinField(0, 0, parent) {}
    SpinField(int minimum, int maximum, QWidget *parent = nullptr);

    int minimum() const { return min; }
    int maximum() const { return max; }
    // A new end moves the other one if needed and brings the value into the range.
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    int value() const;
    void setValue(int value);
    QString text() const;
    void setText(const QString &text);
    QLineEdit *editor() const { return edit; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Step(int delta);
    void ClampOnLeave();
    bool Typeable(const QString &typed) const;

    int min;
    int max;
    QLineEdit *edit;
    QToolButton *up;
    QToolButton *down;
};
