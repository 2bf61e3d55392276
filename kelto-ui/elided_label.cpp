/*
 * Draws the label's text cut to the current contents width on each paint, while text() keeps the
 * full string.
 */
#include "kelto-ui/elided_label.hpp"

#include <QPainter>

namespace kelto {

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    painter.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

}  // namespace kelto
