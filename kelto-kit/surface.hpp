#pragma once
// A plain box that paints its own background, rounded corners, per-side 1 px borders and an
// optional card shadow: the containers panels and cards are made of.

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace kelto {

class CardShadow;

struct SurfaceStyle {
    QColor background = Qt::transparent;
    QColor border = Qt::transparent;
    Qt::Edges border_edges = {};  // sides that get the 1 px border
    int radius = 0;               // rounds all four corners (with a border on every side)
    bool shadow = false;          // the large card shadow
};

class Surface : public QWidget {
public:
    explicit Surface(const SurfaceStyle& style = {}, QWidget* parent = nullptr);

    void set_surface_style(const SurfaceStyle& style);
    const SurfaceStyle& surface_style() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The colour painted under the content; rows override it for hover.
    virtual QColor current_background() const { return style_.background; }

private:
    SurfaceStyle style_;
    QPointer<CardShadow> shadow_;  // a sibling under the card; gone with its parent
};

// A card floating over the window (menus, prompts, pickers) in the theme in force: the card
// background, a border on every side, rounded corners and the shadow.
SurfaceStyle card_surface_style(int radius);

}  // namespace kelto
