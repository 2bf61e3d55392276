/*
 * Builds a fixed-height header on a Surface with a bottom border. The title has the layout's
 * stretch, so it takes the spare width and widgets added later gather at the right edge in the
 * order they are added.
 */
#include "kelto-kit/section_header.hpp"

#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/kit.hpp"

#include <QHBoxLayout>

namespace kelto {

SectionHeader::SectionHeader(const QString& title, QWidget* parent)
    : Surface({.border = theme().color(ThemeColor::Divider), .border_edges = Qt::BottomEdge}, parent),
      title_(new ElidedLabel(title, theme().color(ThemeColor::TextMuted), ui_font(kTextXs, 600))),
      layout_(new QHBoxLayout(this)) {
    layout_->setSpacing(rem(0.25));
    layout_->addWidget(title_, 1);
    set_padding(rem(0.75), 36);
}

void SectionHeader::set_title(const QString& title) { title_->set_text(title); }

QString SectionHeader::title() const { return title_->text(); }

void SectionHeader::add_trailing(QWidget* widget) { layout_->addWidget(widget, 0, Qt::AlignVCenter); }

void SectionHeader::set_padding(int horizontal, int height) {
    // The bottom margin of 1 keeps the content clear of the divider, which Surface paints on the
    // last pixel row.
    layout_->setContentsMargins(horizontal, 0, horizontal, 1);
    setFixedHeight(height);
}

}  // namespace kelto
