/*
 * Lays out the search controls above a virtual list and redraws them from a state passed in whole.
 * The constructor hands each listener to its button or to the list, so clicks go straight to the
 * owner and change nothing here. The owner then calls show_state with the new values, which is the
 * only way the panel's look changes after construction.
 */
#include "kelto-ui/search/search_panel.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/surface.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-ui/search/list_card.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

// Two lines of extra-small text, about 16 px each and 2 px apart, inside 0.5 rem of padding.
constexpr int kHitRowHeight = 2 * rem(0.5) + 2 * 16 + 2;

// The line_gap of 2 px is the one kHitRowHeight counts between its two lines, so both must change
// together.
ListStyle hit_list_style() {
    return {.row_height = kHitRowHeight,
            .row_spacing = rem(0.25),
            .radius = 5,
            .padding = QMargins(rem(0.375), rem(0.375), rem(0.375), rem(0.375)),
            .geometry = {.padding_left = rem(0.5), .padding_right = rem(0.5), .gap = 0, .line_gap = 2},
            .hover_background = theme_color(ThemeColor::RowHover)};
}

}  // namespace

SearchPanel::SearchPanel(TextInput* input, Listeners listeners, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const auto [header, header_column] = list_header(this);
    // The input belongs to the caller and is adapted here: small size, a place in this header, and
    // an explicit show() because a change of parent hides it.
    input->set_input_size(InputSize::Small);
    header_column->addWidget(input);
    input->show();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(rem(0.375));
    case_ = make_button("search-case", {.icon = "icons/case-sensitive.svg", .label = "Match Case",
                        .size = ButtonSize::Small, .on_click = listeners.case_toggle}, header);
    go_ = make_button("search-go", {.icon = "icons/search.svg", .label = "Find", .style = ButtonStyle::Primary,
                      .size = ButtonSize::Small, .on_click = listeners.go}, header);
    buttons->addWidget(case_);
    buttons->addStretch(1);
    buttons->addWidget(go_);
    header_column->addLayout(buttons);

    status_ = text_label({}, ThemeColor::TextMuted, 400, header);
    status_->setObjectName("search-status");
    header_column->addWidget(status_);
    column->addWidget(header);

    hits_ = new VirtualList("search-results-scroll", "search-hit", hit_list_style(), this);
    // The list reports the index of the clicked row, so the listener must know the rows in the
    // order last given to show_state. The listeners came by value, so this one can be moved out at
    // its last use.
    QObject::connect(hits_, &VirtualList::row_clicked, std::move(listeners.hit_clicked));
    column->addWidget(hits_, 1);
}

void SearchPanel::show_state(SearchPanelState state) {
    case_->set_style(state.case_sensitive ? ButtonStyle::Primary : ButtonStyle::Secondary);
    go_->set_loading(state.running);
    status_->setText(state.status);
    hits_->set_rows(std::move(state.hits));
}

}  // namespace kelto
