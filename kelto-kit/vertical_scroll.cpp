/*
 * Sets up a frameless scroll area around one content widget whose layout stacks children without
 * gaps.
 */
#include "kelto-kit/vertical_scroll.hpp"

#include <QVBoxLayout>

namespace kelto {

VerticalScroll::VerticalScroll(const QString& id, QWidget* parent)
    : QScrollArea(parent), content_(new QWidget), layout_(new QVBoxLayout(content_)) {
    setObjectName(id);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Resizes the content with the viewport; otherwise it would keep its own size.
    setWidgetResizable(true);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setAlignment(Qt::AlignTop);  // rows gather at the top
    setWidget(content_);
}

}  // namespace kelto
