#pragma once
// The overlay host: one card at a time over the dimmed backdrop, chosen by the open overlay's kind.
// Each card is added once and kept; the host shows the one of the open kind and hides the rest.

#include "kelto-ui/shell/view_types.hpp"

#include <array>

class QWidget;

namespace kelto {

class ModalLayer;

class OverlayHost {
public:
    explicit OverlayHost(ModalLayer& layer);

    // Puts the card shown for `kind` under the backdrop; the host owns it.
    void add_card(OverlayKind kind, QWidget* card);
    bool has_card(OverlayKind kind) const { return cards_[static_cast<std::size_t>(kind)] != nullptr; }

    // Opens the backdrop with the card of `kind`; None closes it. Moves no keyboard focus.
    void show(OverlayKind kind);

private:
    ModalLayer& layer_;
    QWidget* column_;
    std::array<QWidget*, 5> cards_{};
};

}  // namespace kelto
