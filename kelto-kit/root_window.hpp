#pragma once
// The main window: a plain top-level widget that hosts the main view, centred on a display.

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace kelto {

// Bounds of a window of this size centred on a display: each dimension clamped to the
// display's, the origin at the display's origin plus half the difference.
QRect centred_bounds(QSize window, const QRect& display);

// A new top-level window with the title, holding content edge to edge, sized and centred on the
// primary display, shown. The caller owns the window; content becomes its child.
QWidget* open_root_window(const QString& title, QSize size, QWidget* content);

}  // namespace kelto
