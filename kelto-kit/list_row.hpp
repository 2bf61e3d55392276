#pragma once
// Row descriptions for VirtualList: a render builds one ListRow per row from its state and the
// list paints only the rows in view. A row is one or more lines of cells laid out left to right;
// a text cell marked grow takes the width left over, so cells after it sit at the right edge.

#include "kelto-kit/theme.hpp"

#include <QColor>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace kelto {

struct RowIcon {
    QString path;  // "icons/file-text.svg"
    QColor color;
    int size = 14;
};

// One line of text, cut with "…" when it does not fit.
struct RowText {
    QString text;
    QColor color;
    int px = kTextXs;
    int weight = 400;
    bool grow = false;  // take the width left over (at most one per line)
    bool mono = false;  // the code font
};

// A short text on a rounded background (a count pill, a key cap).
struct RowBadge {
    QString text;
    QColor foreground;
    QColor background;
    QColor border = Qt::transparent;
    int radius = -1;  // -1: fully rounded ends
    int px = kTextXs;
    int weight = 400;
    int padding_x = 6;
    int padding_y = 2;
};

// A round mark, filled or a ring.
struct RowDot {
    QColor color;
    int size = 6;
    bool ring = false;
};

// Empty room of a fixed width.
struct RowSpace {
    int width = 0;
};

using RowCell = std::variant<RowIcon, RowText, RowBadge, RowDot, RowSpace>;

struct ListRow {
    std::vector<std::vector<RowCell>> lines;  // top to bottom
    int indent = 0;                            // extra left padding in pixels
    std::optional<QColor> background;          // a standing highlight (the open menu's entry)
};

}  // namespace kelto
