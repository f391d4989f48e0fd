#pragma once

#include <QLabel>
#include <QUrl>

#include <functional>

// A fixed-size link text: pointing-hand cursor, red and underlined. A click runs clicked(); with a
// target it also asks the desktop to open it and turns purple once that succeeded.
class HyperlinkLabel : public QLabel {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit HyperlinkLabel(QWidget *parent = nullptr);

    void SetTarget(const QUrl &url) { target = url; }
    QUrl Target() const { return target; }
    // How the target is opened; the desktop's URL handler unless replaced (tests).
    void SetUrlOpener(UrlOpener opener) { urlOpener = std::move(opener); }
    bool Visited() const { return visited; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Paint(const QColor &color);

    QUrl target;
    UrlOpener urlOpener;
    bool visited = false;
};
