/*
 * Builds a framed card from a header, a virtual list and a text for the empty case, then swaps
 * between the last two as rows arrive. The constructor lays everything out once and places the
 * caller's input in the header; afterwards show_rows alone changes the content. Since list and
 * text share the column, one is hidden whenever the other shows.
 */
#include "kelto-ui/search/list_card.hpp"

#include "kelto-kit/kit.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/text_label.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kCardWidth = 580;
constexpr int kCardMaxHeight = 460;
constexpr int kCardRadius = 8;
constexpr int kRowRadius = 5;

ListStyle card_list_style(int row_height) {
    return {.row_height = row_height,
            .radius = kRowRadius,
            .padding = QMargins(rem(0.375), rem(0.375), rem(0.375), rem(0.375)),
            .geometry = {.padding_left = rem(0.625), .padding_right = rem(0.625), .gap = rem(0.5)},
            .hover_background = theme_color(ThemeColor::RowHover),
            .fill = theme_color(ThemeColor::CardBackground),
            .bottom_corner_radius = kCardRadius};
}

}  // namespace

ListHeader list_header(QWidget* parent) {
    auto* box = new Surface({.border = theme_color(ThemeColor::Divider), .border_edges = Qt::BottomEdge}, parent);
    auto* column = new QVBoxLayout(box);
    // The extra pixel at the bottom leaves room for the divider, which the surface draws on that
    // edge.
    column->setContentsMargins(rem(0.75), rem(0.75), rem(0.75), rem(0.75) + 1);
    column->setSpacing(rem(0.5));
    return {box, column};
}

ListCard::ListCard(const ListCardSpec& spec, TextInput* input, QWidget* parent)
    : Surface(card_surface_style(kCardRadius), parent) {
    setFixedWidth(kCardWidth);
    setMaximumHeight(kCardMaxHeight);
    auto* column = new QVBoxLayout(this);
    // One pixel on each side keeps the children off the card's border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    const auto [header, header_column] = list_header(this);
    title_row_ = new QHBoxLayout;
    title_row_->addWidget(text_label(spec.title, ThemeColor::Accent, 600, header));
    title_row_->addStretch(1);
    header_column->addLayout(title_row_);
    // The layout makes the input a child of the header. Qt hides a widget that changes its parent,
    // hence the explicit show() below.
    header_column->addWidget(input);
    input->set_backdrop(theme_color(ThemeColor::CardBackground));  // typing repaints the input alone
    input->show();
    column->addWidget(header);

    list_ = new VirtualList(spec.list_id, spec.row_id, card_list_style(spec.row_height), this);
    column->addWidget(list_, 1);
    empty_ = text_label(spec.empty_text, ThemeColor::TextMuted, 400, this);
    empty_->setContentsMargins(rem(0.375) + rem(0.75), rem(0.375) + rem(0.75), rem(0.75), rem(0.375) + rem(0.75));
    empty_->hide();
    column->addWidget(empty_);
}

void ListCard::show_rows(std::vector<ListRow> rows) {
    // A card without an empty text keeps its list visible even with no rows. This has to be worked
    // out before the rows are moved away.
    const bool show_empty_text = rows.empty() && !empty_->text().isEmpty();
    list_->set_rows(std::move(rows));
    list_->setVisible(!show_empty_text);
    empty_->setVisible(show_empty_text);
}

}  // namespace kelto
