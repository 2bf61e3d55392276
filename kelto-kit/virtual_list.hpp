#pragma once
// A list that stays smooth with tens of thousands of rows: it holds row descriptions, or a source
// that describes a row when asked, and paints only the rows in view. Rows share one element id
// keyed by their index; hovering highlights a row, a left click and a right press report the
// row's index.

#include "kelto-kit/kit.hpp"
#include "kelto-kit/list_row.hpp"
#include "kelto-kit/row_painter.hpp"

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPoint>

#include <functional>
#include <optional>
#include <vector>

namespace kelto {

struct ListStyle {
    int row_height = 24;
    int row_spacing = 0;     // room below each row
    int radius = 0;          // corners of the row background
    QMargins padding;        // around all rows
    RowGeometry geometry;    // inside each row
    QColor hover_background = theme().color(ThemeColor::RowHover);
    // When set, the list fills itself with this colour and is opaque, so a change of its rows
    // repaints the list alone and not what lies beneath it (a card, a backdrop, the window).
    std::optional<QColor> fill;
    // With a fill: the radius of the bottom corners of the card the list ends in, left unpainted.
    int bottom_corner_radius = 0;
};

class VirtualList : public QAbstractScrollArea {
    Q_OBJECT
public:
    VirtualList(const QString& id, const QString& row_id, const ListStyle& style = {}, QWidget* parent = nullptr);

    void set_rows(std::vector<ListRow> rows);
    // Rows described on demand: only the rows painted are ever described. Replaces set_rows.
    using RowSource = std::function<ListRow(int index)>;
    void set_row_source(int count, RowSource source);
    const std::vector<ListRow>& rows() const { return rows_; }  // empty while a source describes them
    // One row's description, from the rows given or from the source.
    ListRow row(int index) const { return source_ ? source_(index) : rows_[std::size_t(index)]; }
    int row_count() const { return source_ ? source_count_ : int(rows_.size()); }
    const QString& row_id() const { return row_id_; }

    // Where row index sits, in the viewport's coordinates (it may lie outside the view).
    QRect row_rect(int index) const;
    // The row under a viewport point, or -1.
    int row_at(QPoint viewport_pos) const;
    int hovered_row() const { return hovered_; }
    void scroll_to_row(int index);
    // Height of all rows with the padding: what the list wants when nothing limits it.
    int content_height() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    void row_clicked(int index);
    void row_right_pressed(int index, QPointF window_pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void rows_changed(int count_before);
    void update_scroll_range();
    void set_hovered(int index);
    int stride() const { return style_.row_height + style_.row_spacing; }

    QString row_id_;
    ListStyle style_;
    std::vector<ListRow> rows_;
    RowSource source_;
    int source_count_ = 0;
    int hovered_ = -1;
    int pressed_ = -1;
};

}  // namespace kelto
