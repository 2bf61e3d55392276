/*
 * Shows cards over a host widget and handles their stacking, dismissal and keyboard focus. Layer
 * holds the common course: open() takes the host's size, has the subclass place the card, shows
 * itself and restores the rank order, while setVisible() hands the focus back however the layer is
 * hidden. Event filters on the host and the card's wrapper place the card again when either
 * changes. ModalLayer catches clicks on its own backdrop; ContextMenuLayer is masked to its card
 * and sees outside presses through a filter on the application.
 */
#include "kelto-kit/layers.hpp"

#include "kelto-kit/kit.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace kelto {
namespace {

// Takes every press and click that reaches it, so none travels on to the backdrop.
class CardWrapper : public QWidget {
public:
    explicit CardWrapper(QWidget* parent) : QWidget(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

bool is_within(const QObject* object, const QWidget* ancestor) {
    // The ancestor counts as within itself. Null and objects that are not widgets give false.
    for (auto* widget = qobject_cast<const QWidget*>(object); widget; widget = widget->parentWidget())
        if (widget == ancestor) return true;
    return false;
}

}  // namespace

Layer::Layer(int rank, const QString& backdrop_id, const QString& card_id, QWidget* host)
    : QWidget(host), wrapper_(new CardWrapper(this)), rank_(rank) {
    setObjectName(backdrop_id);
    wrapper_->setObjectName(card_id);
    auto* layout = new QVBoxLayout(wrapper_);
    layout->setContentsMargins(0, 0, 0, 0);
    // An explicit hide, so that showing the host later does not show the layer along with it.
    hide();
    host->installEventFilter(this);
    wrapper_->installEventFilter(this);  // the card may change size while open
    // Remembers focus only while the layer is closed. A null widget, as when the window loses
    // activation, is skipped so that the last real one is kept.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!isVisible() && now && !is_within(now, this)) return_focus_ = now;
    });
}

void Layer::setVisible(bool visible) {
    // Has to be read before hiding: afterwards isVisible() is false and the focus may have moved.
    const bool closing_with_focus = !visible && isVisible() && holds_focus();
    // Qt moves the focus on to the next widget of the chain as the layer hides; not that one.
    const QPointer<QWidget> target = return_focus_;
    QWidget::setVisible(visible);
    if (closing_with_focus) give_focus_back(target);
}

bool Layer::holds_focus() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && is_within(focus, this);
}

void Layer::give_focus_back(QWidget* target) {
    // The target is null when the widget was deleted meanwhile, since return_focus_ is a QPointer.
    if (target && target->isVisible() && target->isEnabled()) {
        target->setFocus(Qt::OtherFocusReason);
    } else if (focus_fallback_) {
        focus_fallback_();
    }
}

void Layer::set_card(QWidget* card) {
    // Without this check, setting the current card again would delete it and then add the dangling
    // pointer to the layout.
    if (card == card_) return;
    delete card_;
    card_ = card;
    if (card_) wrapper_->layout()->addWidget(card_);
    place_card();
}

void Layer::open() {
    // The size comes first because ModalLayer::place_card() computes from the layer's own width
    // and height.
    setGeometry(parentWidget()->rect());
    place_card();
    show();
    // Keep the fixed stacking over whatever the host gained since: lower ranks first.
    auto layers = parentWidget()->findChildren<Layer*>(Qt::FindDirectChildrenOnly);
    std::ranges::sort(layers, {}, &Layer::rank_);
    // Each raise() puts a layer on top of its siblings, so going up through ranks 0, 1, 2 leaves 2
    // uppermost.
    for (Layer* layer : layers) layer->raise();
}

void Layer::dismiss() {
    // A layer that is already closed emits nothing, so repeated dismissals signal once. The signal
    // follows hide(), so the focus has been handed back by the time slots run; a plain hide() does
    // not emit it.
    if (!isVisible()) return;
    hide();
    emit dismiss_requested();
}

bool Layer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Qt posts LayoutRequest to the wrapper when the card's size hint changes.
        place_card();
    } else if (watched == wrapper_ && event->type() == QEvent::LayoutRequest) {
        place_card();
    }
    return QWidget::eventFilter(watched, event);
}

ModalLayer::ModalLayer(int rank, const QString& backdrop_id, const QString& card_id, int top_offset,
                       QWidget* host)
    : Layer(rank, backdrop_id, card_id, host), top_offset_(top_offset) {}

void ModalLayer::place_card() {
    // In a 1000 × 600 host with offset 64, a 400 × 200 hint lands at x = 300, y = 64, and a 1200 ×
    // 700 hint is cut to 1000 × 536 at x = 0. The max() keeps the height from going negative in a
    // host shorter than the offset.
    const QSize size = wrapper_->sizeHint().boundedTo(QSize(width(), std::max(0, height() - top_offset_)));
    wrapper_->setGeometry((width() - size.width()) / 2, top_offset_, size.width(), size.height());
}

void ModalLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme().color(ThemeColor::Backdrop));
}

void ModalLayer::mousePressEvent(QMouseEvent* event) {
    pressed_on_backdrop_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ModalLayer::mouseReleaseEvent(QMouseEvent* event) {
    // Press and release must both be on the backdrop. A drag from the backdrop onto the card or
    // out of the window does not dismiss, and a press on the card never sets the flag because the
    // wrapper accepts it.
    const bool click = pressed_on_backdrop_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint()) &&
                       !wrapper_->geometry().contains(event->position().toPoint());
    pressed_on_backdrop_ = false;
    event->accept();
    if (click) dismiss();
}

ContextMenuLayer::ContextMenuLayer(int rank, const QString& backdrop_id, const QString& card_id, QWidget* host)
    : Layer(rank, backdrop_id, card_id, host) {
    // The backdrop never takes the pointer (the layer is masked to its card); presses outside
    // the card reach what lies beneath and are watched here on their way.
    qApp->installEventFilter(this);
}

void ContextMenuLayer::open_at(QPoint top_left) {
    position_ = top_left;
    open();
}

void ContextMenuLayer::place_card() {
    wrapper_->setGeometry(QRect(position_, wrapper_->sizeHint()));
    // The mask has to follow every move of the card, as it decides where the layer takes the
    // pointer.
    setMask(QRegion(wrapper_->geometry()));
}

bool ContextMenuLayer::eventFilter(QObject* watched, QEvent* event) {
    // The window check leaves presses in other top-level windows alone, and the widget check comes
    // before the cast because an application filter also sees objects that are not widgets.
    if (event->type() == QEvent::MouseButtonPress && isVisible() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // The layer itself lies outside wrapper_, so a left press that travelled up from the card
        // would count as outside; CardWrapper accepting it prevents that.
        const bool inside_card = is_within(watched, wrapper_);
        if (!inside_card || press->button() == Qt::RightButton) dismiss();
    }
    // The press is not consumed here, so it still reaches the widget it was meant for after the
    // menu has closed.
    return Layer::eventFilter(watched, event);
}

// The host owns the layers as their parent, so the stack's pointers are valid only while the host
// lives. Ranks 0 to 2 set the stacking, and the cards' top offsets are 64 for the overlay and 96
// for the file prompt.
LayerStack::LayerStack(QWidget& host)
    : overlay_(new ModalLayer(0, "kelto-overlay-backdrop", "kelto-overlay-card", 64, &host)),
      file_prompt_(new ModalLayer(1, "kelto-fs-prompt-backdrop", "kelto-fs-prompt-card", 96, &host)),
      context_menu_(new ContextMenuLayer(2, "kelto-ctx-backdrop", "kelto-ctx-card", &host)) {}

}  // namespace kelto
