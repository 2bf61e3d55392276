#include "kelto-kit/card_shadow.hpp"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <map>
#include <vector>

namespace kelto {
namespace {

constexpr int kBlur = 24;      // how far the shadow reaches past the card
constexpr int kOffsetY = 8;    // the light comes from above
constexpr int kAlpha = 110;    // darkness under the card

// Three passes of a box blur along rows and columns of the alpha channel: close to a Gaussian.
void blur_alpha(QImage& image, int radius) {
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line;
    auto pass = [&](int count, int length, auto&& at) {
        line.resize(static_cast<std::size_t>(length));
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < length; ++k) line[static_cast<std::size_t>(k)] = qAlpha(at(i, k));
            int sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += line[static_cast<std::size_t>(std::clamp(k, 0, length - 1))];
            for (int k = 0; k < length; ++k) {
                at(i, k) = qRgba(0, 0, 0, sum / (2 * radius + 1));
                sum += line[static_cast<std::size_t>(std::min(k + radius + 1, length - 1))];
                sum -= line[static_cast<std::size_t>(std::max(k - radius, 0))];
            }
        }
    };
    auto pixel = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(image.scanLine(y))[x]; };
    for (int round = 0; round < 3; ++round) {
        pass(h, w, [&](int y, int x) -> QRgb& { return pixel(x, y); });
        pass(w, h, [&](int x, int y) -> QRgb& { return pixel(x, y); });
    }
}

// The shadow of a card of the smallest size that still has its rounded corners, blurred once
// per corner radius for the whole program (cards are made and painted on the UI thread).
const QImage& shadow_picture(int radius) {
    static std::map<int, QImage> pictures;
    QImage& picture = pictures[radius];
    if (!picture.isNull()) return picture;
    const int side = 2 * (kBlur + radius) + 1;
    QImage canvas(side + 2 * kBlur, side + 2 * kBlur, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, kAlpha));
        painter.drawRoundedRect(QRectF(2 * kBlur, 2 * kBlur, side - 2 * kBlur, side - 2 * kBlur), radius, radius);
    }
    blur_alpha(canvas, kBlur / 3);
    picture = canvas.copy(kBlur, kBlur, side, side).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

}  // namespace

CardShadow::CardShadow(QWidget& card, int radius) : QWidget(card.parentWidget()), card_(card), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    card.installEventFilter(this);
    connect(&card, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

void CardShadow::follow() {
    if (parentWidget() != card_.parentWidget()) setParent(card_.parentWidget());
    if (!parentWidget()) {
        hide();
        return;
    }
    setGeometry(card_.geometry().adjusted(-kBlur, -kBlur + kOffsetY, kBlur, kBlur + kOffsetY));
    setVisible(!card_.isHidden());
    stackUnder(&card_);
}

bool CardShadow::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange: follow(); break;
        default: break;
    }
    return false;
}

void CardShadow::paintEvent(QPaintEvent*) {
    // Nine pieces: the corners as they are, the sides and the middle stretched.
    QPainter painter(this);
    const QImage& blurred = shadow_picture(radius_);
    const int corner = (blurred.width() - 1) / 2;
    const int w = width();
    const int h = height();
    const int inner_w = std::max(0, w - 2 * corner);
    const int inner_h = std::max(0, h - 2 * corner);
    const int xs[] = {0, corner, w - corner};
    const int ys[] = {0, corner, h - corner};
    const int widths[] = {corner, inner_w, corner};
    const int heights[] = {corner, inner_h, corner};
    const int source_xs[] = {0, corner, corner + 1};
    const int source_widths[] = {corner, 1, corner};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (widths[column] <= 0 || heights[row] <= 0) continue;
            painter.drawImage(QRect(xs[column], ys[row], widths[column], heights[row]), blurred,
                              QRect(source_xs[column], source_xs[row], source_widths[column], source_widths[row]));
        }
    }
}

}  // namespace kelto
