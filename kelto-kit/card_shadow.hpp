#pragma once
// The soft shadow under a floating card, drawn by a widget of its own stacked right under the
// card. A graphics effect on the card would render the card and blur it again on every repaint
// of anything inside it (each keystroke in a list card); this one blurs a small picture once per
// corner radius, on the first paint, and stretches it.

#include <QWidget>

namespace kelto {

class CardShadow : public QWidget {
public:
    // Follows the card (its geometry, visibility, stacking and parent) until either is deleted.
    CardShadow(QWidget& card, int radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QWidget& card_;
    int radius_;
};

}  // namespace kelto
