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
    // Closed by the view: no dismiss request. The layer closes before its card hides, so the
    // keyboard goes back where it was rather than on along the focus chain from the card.
    if (kind == OverlayKind::None) layer_.hide();
    bool switched = false;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        if (!cards_[i] || cards_[i]->isVisibleTo(column_) == (i == static_cast<std::size_t>(kind))) continue;
        cards_[i]->setVisible(i == static_cast<std::size_t>(kind));
        // Size hints are cached up to the card's frame; the layer must place the new card at its size.
        cards_[i]->updateGeometry();
        column_->updateGeometry();
        switched = true;
    }
    // Places the card now, so no frame shows it at the previous card's size.
    if (kind != OverlayKind::None && (switched || !layer_.is_open())) layer_.open();
}

}  // namespace kelto
