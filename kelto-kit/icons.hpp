#pragma once
// The kit's icon set: SVG artwork compiled in under its asset path ("icons/folder.svg"),
// tinted to any colour and rendered at any size, sharp at the screen's pixel ratio.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

namespace kelto {

// True when the icon set holds this asset path.
bool icon_exists(const QString& asset_path);

// The icon in one colour, logical size × pixel ratio device pixels; cached. A missing asset
// gives a null pixmap.
QPixmap icon_pixmap(const QString& asset_path, QSize logical_size, const QColor& color, qreal pixel_ratio);

// A QIcon that renders the asset in one colour at whatever size and ratio it is asked for;
// disabled mode draws it at 40 % opacity.
QIcon tinted_icon(const QString& asset_path, const QColor& color);

// A fixed-size icon element (the 13 × 13 and 14 × 14 icons in rows and status items).
class IconView : public QWidget {
public:
    IconView(const QString& asset_path, int size, const QColor& color, QWidget* parent = nullptr);

    void set_icon(const QString& asset_path);
    void set_color(const QColor& color);
    const QString& asset_path() const { return asset_path_; }
    const QColor& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString asset_path_;
    QColor color_;
};

}  // namespace kelto
