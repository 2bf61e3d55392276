/*
 * Parses an SVG file once with nanosvg, at construction, and rasterizes the kept image anew on
 * each render call. A null image_ stands for a file that could not be used, which isValid reports
 * and render answers by drawing nothing.
 */
#include <QSvgRenderer>

#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>

#define NANOSVG_IMPLEMENTATION
#define NANOSVGRAST_IMPLEMENTATION
#define SDLCALL  // the copy in SDL_image names SDL's calling convention
#include <nanosvg.h>
#include <nanosvgrast.h>

QSvgRenderer::QSvgRenderer(const QString& filename, QObject* parent) : QObject(parent) {
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) return;
    std::string text = file.readAll().toStdString();  // nanosvg parses in place
    image_.reset(nsvgParse(text.data(), "px", 96.0f));
    // render divides by both sizes, so an image without a positive width and height counts as not
    // loaded.
    if (image_ && (image_->width <= 0 || image_->height <= 0)) image_.reset();
}

QSvgRenderer::~QSvgRenderer() = default;

void QSvgRenderer::ImageDeleter::operator()(NSVGimage* image) const { nsvgDelete(image); }

bool QSvgRenderer::isValid() const { return image_ != nullptr; }

void QSvgRenderer::render(QPainter* painter, const QRectF& bounds) {
    if (!image_ || bounds.isEmpty()) return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The smaller ratio keeps the aspect: a 24x24 image in 48x36 bounds gives min(2, 1.5) = 1.5,
    // and a device ratio of 2 makes it 3. That rasterizes 72x72 pixels, drawn as 36x36 units and
    // centred 6 units in from the left.
    const qreal scale = std::min(bounds.width() / image_->width, bounds.height() / image_->height) * ratio;
    const int width = std::max(1, int(std::ceil(image_->width * scale)));
    const int height = std::max(1, int(std::ceil(image_->height * scale)));
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    NSVGrasterizer* rasterizer = nsvgCreateRasterizer();
    if (!rasterizer) return;
    nsvgRasterize(rasterizer, image_.get(), 0, 0, float(scale), image.bits(), width, height, int(image.bytesPerLine()));
    nsvgDeleteRasterizer(rasterizer);
    const QSizeF drawn(width / ratio, height / ratio);
    const QPointF corner(bounds.x() + (bounds.width() - drawn.width()) / 2, bounds.y() + (bounds.height() - drawn.height()) / 2);
    painter->drawImage(QRectF(corner, drawn), image);
}
