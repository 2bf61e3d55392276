#pragma once
// Lays out and paints one ListRow inside a rectangle.

#include "kelto-kit/list_row.hpp"

#include <QRect>

class QPainter;

namespace kelto {

struct RowGeometry {
    int padding_left = 8;
    int padding_right = 8;
    int gap = 6;       // between cells
    int line_gap = 2;  // between lines
};

void paint_row(QPainter& painter, const ListRow& row, const QRect& rect, const RowGeometry& geometry,
               qreal pixel_ratio);

}  // namespace kelto
