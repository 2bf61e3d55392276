/*
 * Builds the card's widgets once, in the constructor, from a list of menu rows: an item becomes a
 * clickable row with icon and label, a separator a thin line with space around it. The list is
 * kept unchanged so that the owner can tell whether the card still fits the menu. Each click
 * connection holds its own copy of the item and of the callback.
 */
#include "kelto-ui/explorer/context_menu_card.hpp"

#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/to_qstring.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kCardRadius = 7;
constexpr int kRowRadius = 4;
constexpr int kIconSize = 13;

QWidget* menu_row(const MenuItem& item, QWidget* parent) {
    auto* row = new ClickableRow(to_qstring(item.id), std::nullopt, {.radius = kRowRadius}, parent);
    row->set_hover_background(theme_color(ThemeColor::RowHover));
    row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rem(0.625), rem(0.375), rem(0.625), rem(0.375));
    layout->setSpacing(rem(0.5));
    // The danger flag colours the icon here and the label below, so both choices have to change
    // together.
    const QColor icon_color = theme_color(item.danger ? ThemeColor::Danger : ThemeColor::TextMuted);
    layout->addWidget(new IconView(to_qstring(item.icon), kIconSize, icon_color, row));
    auto* label = new QLabel(to_qstring(item.label), row);
    label->setFont(ui_font(kTextXs));
    set_text_color(*label, theme_color(item.danger ? ThemeColor::Danger : ThemeColor::TextPrimary));
    // The stretch gives the label the row's spare width, so the icon stays at the left.
    layout->addWidget(label, 1);
    return row;
}

QWidget* separator(QWidget* parent) {
    auto* line = new Surface({.background = theme_color(ThemeColor::Divider)}, parent);
    line->setFixedHeight(1);
    return line;
}

}  // namespace

ContextMenuCard::ContextMenuCard(std::vector<MenuRow> rows, std::function<void(const MenuItem&)> activated,
                                 QWidget* parent)
    : Surface(card_surface_style(kCardRadius), parent),
      rows_(std::move(rows)) {
    setFixedWidth(kContextMenuWidth);
    auto* list = new QVBoxLayout(this);
    list->setContentsMargins(rem(0.25) + 1, rem(0.25) + 1, rem(0.25) + 1, rem(0.25) + 1);
    list->setSpacing(1);
    // Reads the member, since the rows parameter has been moved from.
    for (const MenuRow& entry : rows_) {
        if (const auto* item = std::get_if<MenuItem>(&entry)) {
            auto* row = menu_row(*item, this);
            // The cast holds because menu_row() creates a ClickableRow, though it returns a plain
            // QWidget. A change to what it creates must be matched here.
            QObject::connect(static_cast<ClickableRow*>(row), &ClickableRow::clicked, this,
                             [item = *item, activated] { activated(item); });
            list->addWidget(row);
        } else {
            list->addSpacing(rem(0.25));
            list->addWidget(separator(this));
            list->addSpacing(rem(0.25));
        }
    }
}

}  // namespace kelto
