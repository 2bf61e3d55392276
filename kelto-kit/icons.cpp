/*
 * Renders SVG resources in a single colour at the exact pixel size needed. icon_pixmap does the
 * work and keeps results in Qt's global pixmap cache; the icon engine behind tinted_icon and the
 * IconView widget both draw through it. They hold only a path and a colour, so a new size or
 * screen scale leads to a fresh rendering.
 */
#include "kelto-kit/icons.hpp"

#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

namespace kelto {
namespace {

QString resource_path(const QString& asset_path) { return QStringLiteral(":/") + asset_path; }

class TintedSvgEngine : public QIconEngine {
public:
    TintedSvgEngine(QString asset_path, QColor color) : asset_path_(std::move(asset_path)), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Without a device the painter gives no ratio, so 1.0 is used.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, render(rect.size(), mode, ratio));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return render(size, mode, 1.0); }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
        // These Qt versions pass the size already multiplied by the scale.
        return render(size / scale, mode, scale);
#else
        return render(size, mode, scale);
#endif
    }
    QIconEngine* clone() const override { return new TintedSvgEngine(asset_path_, color_); }
    QString key() const override { return QStringLiteral("kelto-tinted-svg"); }

private:
    QPixmap render(const QSize& logical, QIcon::Mode mode, qreal scale) const {
        QColor color = color_;
        // Only the disabled mode differs: an opaque colour drops to alpha 0.4, a half transparent
        // one to 0.2.
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4);
        return icon_pixmap(asset_path_, logical, color, scale);
    }

    QString asset_path_;
    QColor color_;
};

}  // namespace

bool icon_exists(const QString& asset_path) { return QFile::exists(resource_path(asset_path)); }

QPixmap icon_pixmap(const QString& asset_path, QSize logical_size, const QColor& color, qreal pixel_ratio) {
    // Rounds up so the artwork is not short of pixels: 13 at a ratio of 1.25 is 16.25, giving 17.
    const QSize device_size(int(std::ceil(logical_size.width() * pixel_ratio)),
                            int(std::ceil(logical_size.height() * pixel_ratio)));
    if (device_size.isEmpty()) return {};
    // The key holds the device size, not the ratio, so 16 px at ratio 2 and 32 px at ratio 1 share
    // an entry. Both return paths must therefore set the ratio themselves.
    const QString cache_key = QStringLiteral("kelto-icon|%1|%2x%3|%4")
                                  .arg(asset_path)
                                  .arg(device_size.width())
                                  .arg(device_size.height())
                                  .arg(color.rgba(), 8, 16);
    QPixmap cached;
    if (QPixmapCache::find(cache_key, &cached)) {
        cached.setDevicePixelRatio(pixel_ratio);
        return cached;
    }
    QSvgRenderer renderer(resource_path(asset_path));
    // A file that is absent or not valid SVG gives a null pixmap, which is not cached, so the next
    // call tries again.
    if (!renderer.isValid()) return {};
    // Draw the artwork, then keep its coverage and replace its colour.
    QImage image(device_size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is moved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(device_size)));
        // SourceIn multiplies the new colour by the alpha already drawn: a half covered edge pixel
        // gets half the colour's alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(cache_key, pixmap);
    pixmap.setDevicePixelRatio(pixel_ratio);
    return pixmap;
}

QIcon tinted_icon(const QString& asset_path, const QColor& color) {
    // QIcon takes ownership of the engine.
    return QIcon(new TintedSvgEngine(asset_path, color));
}

IconView::IconView(const QString& asset_path, int size, const QColor& color, QWidget* parent)
    : QWidget(parent), asset_path_(asset_path), color_(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::set_icon(const QString& asset_path) {
    if (asset_path == asset_path_) return;
    asset_path_ = asset_path;
    update();
}

void IconView::set_color(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The ratio is read on each paint, so a move to another screen renders at its scale.
    painter.drawPixmap(rect(), icon_pixmap(asset_path_, size(), color_, devicePixelRatioF()));
}

}  // namespace kelto
