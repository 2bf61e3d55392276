#pragma once
// Layout pieces the source-control panel's sections share: rows and columns with their spacing
// and margins, and a section box with a divider on some of its edges.

#include "kelto-kit/surface.hpp"

#include <QMargins>

class QHBoxLayout;
class QVBoxLayout;

namespace kelto {

QHBoxLayout* row_layout(QWidget* owner, int spacing, QMargins margins = {});
QVBoxLayout* column_layout(QWidget* owner, int spacing, QMargins margins = {});
SurfaceStyle divider_edges(Qt::Edges edges);

}  // namespace kelto
