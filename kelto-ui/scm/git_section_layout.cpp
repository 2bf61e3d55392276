/*
 * Builds box layouts that are installed on the given widget as they are created, so the widget
 * owns them, plus a border style for chosen edges.
 */
#include "kelto-ui/scm/git_section_layout.hpp"

#include "kelto-kit/kit.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelto {

QHBoxLayout* row_layout(QWidget* owner, int spacing, QMargins margins) {
    auto* row = new QHBoxLayout(owner);
    // Set explicitly, because a new layout otherwise takes its margins from the widget's style.
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout* column_layout(QWidget* owner, int spacing, QMargins margins) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return column;
}

SurfaceStyle divider_edges(Qt::Edges edges) { return {.border = theme_color(ThemeColor::Divider), .border_edges = edges}; }

}  // namespace kelto
