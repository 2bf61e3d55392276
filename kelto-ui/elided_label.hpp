#pragma once
// One line of text that is cut with "…" when it does not fit, and may shrink to nothing.

#include <QLabel>

namespace kelto {

class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kelto
