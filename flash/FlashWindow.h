#pragma once

#include <QWidget>

// The splash and about window: program name, version and the maker's web host. It never blocks:
// it closes on a click or by itself after a few seconds.
class FlashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShowMilliseconds = 3000;

    explicit FlashWindow(const QString &programName);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
