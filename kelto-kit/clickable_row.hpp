#pragma once
// A row (or any clickable box) made of widgets: hover background, a left click, a right press
// with its position in window coordinates. Buttons inside it keep their clicks to themselves.
// For long lists use VirtualList, which paints its rows.

#include "kelto-kit/surface.hpp"

#include <QPoint>

namespace kelto {

class ClickableRow : public Surface {
    Q_OBJECT
public:
    ClickableRow(const QString& id, std::optional<int> key, const SurfaceStyle& style, QWidget* parent = nullptr);

    void set_hover_background(const QColor& color) { hover_background_ = color; update(); }
    bool is_hovered() const { return hovered_; }

signals:
    void clicked();                           // left press and release on the row
    void right_pressed(QPointF window_pos);    // right press, in the window's coordinates

protected:
    QColor current_background() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor hover_background_;
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace kelto
