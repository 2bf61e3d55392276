#include "kelto-ui/search/overlay_host.hpp"

#include "kelto-kit/layers.hpp"

#include <QVBoxLayout>

namespace kelto {

OverlayHost::OverlayHost(ModalLayer& layer) : layer_(layer), column_(new QWidget) {
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layer_.set_card(column_);
}

void OverlayHost::add_card(OverlayKind kind, QWidget* card) {
    card->hide();
    column_->layout()->addWidget(card);
    cards_[static_cast<std::size_t>(kind)] = card;
}

void OverlayHost::show(OverlayKind kind) {
    bool switched = false;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        if (!cards_[i] || cards_[i]->isVisibleTo(column_) == (i == static_cast<std::size_t>(kind))) continue;
        cards_[i]->setVisible(i == static_cast<std::size_t>(kind));
        // Size hints are cached up to the card's frame; the layer must place the new card at its size.
        cards_[i]->updateGeometry();
        column_->updateGeometry();
        switched = true;
    }
    if (kind == OverlayKind::None) {
        layer_.hide();  // closed by the view: no dismiss request
    } else if (switched || !layer_.is_open()) {
        layer_.open();  // places the card now, so no frame shows it at the previous card's size
    }
}

}  // namespace kelto
