#pragma once
// Layout pieces the source-control panel's sections share: rows and columns with their spacing
// and margins, and a section box with a divider on some of its edges.

#include "kelto-kit/surface.hpp"

#include <QMargins>

#include <cstddef>

class QHBoxLayout;
class QVBoxLayout;

namespace kelto {

QHBoxLayout* row_layout(QWidget* owner, int spacing, QMargins margins = {});
QVBoxLayout* column_layout(QWidget* owner, int spacing, QMargins margins = {});
SurfaceStyle divider_edges(Qt::Edges edges);

// Grows the pool of `rows` with `add()` until it holds `count`, fills the first `count` with
// `fill(row, i)` and shows them, and hides the rest: a section's rows are made once and reused.
template <class Rows, class Add, class Fill>
void show_pooled_rows(Rows& rows, std::size_t count, Add add, Fill fill) {
    while (rows.size() < count) add();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool shown = i < count;
        rows[i].row->setVisible(shown);
        if (shown) fill(rows[i], i);
    }
}

}  // namespace kelto
