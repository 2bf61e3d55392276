#pragma once
// Full-window layers over the root element, stacked overlay < file prompt < context menu.
//
// A modal layer dims the window and shows one card, centred horizontally at a fixed distance
// from the top. A click on the dimmed backdrop asks to dismiss the layer and hides it; clicks
// inside the card never reach the backdrop.
//
// The context-menu layer is invisible and does not block the pointer: any press outside the
// card, and a right press on the card, dismisses the menu and still reaches what lies beneath;
// a left press on the card stays inside it.
//
// A layer that closes while the keyboard focus is inside it hands the focus back to the widget
// that had it before the layer opened, or, when that one is gone or hidden, to its fallback.

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kelto {

class Layer : public QWidget {
    Q_OBJECT
public:
    // The card shown by the layer; the layer owns it. Replaces any earlier card.
    void set_card(QWidget* card);
    QWidget* card() const { return card_; }
    QWidget* card_wrapper() const { return wrapper_; }

    void open();
    void dismiss();  // hides and emits dismiss_requested
    bool is_open() const { return isVisible(); }
    void set_focus_fallback(std::function<void()> fallback) { focus_fallback_ = std::move(fallback); }
    void setVisible(bool visible) override;

signals:
    void dismiss_requested();

protected:
    // rank orders the layers of one host: higher ranks stack above lower ones.
    Layer(int rank, const QString& backdrop_id, const QString& card_id, QWidget* host);
    virtual void place_card() = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* wrapper_;  // the card's frame, positioned by the layer

private:
    bool holds_focus() const;
    void give_focus_back(QWidget* target);

    QWidget* card_ = nullptr;
    int rank_;
    QPointer<QWidget> return_focus_;  // the last focus outside the layer while it was closed
    std::function<void()> focus_fallback_;
};

class ModalLayer : public Layer {
public:
    ModalLayer(int rank, const QString& backdrop_id, const QString& card_id, int top_offset, QWidget* host);

protected:
    void place_card() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int top_offset_;
    bool pressed_on_backdrop_ = false;
};

class ContextMenuLayer : public Layer {
public:
    ContextMenuLayer(int rank, const QString& backdrop_id, const QString& card_id, QWidget* host);

    // Places the card's top-left corner at this point of the host and opens the layer.
    void open_at(QPoint top_left);

protected:
    void place_card() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint position_;
};

// The three layers of the root element, created hidden, kept over the whole host.
class LayerStack {
public:
    explicit LayerStack(QWidget& host);

    ModalLayer& overlay() { return *overlay_; }
    ModalLayer& file_prompt() { return *file_prompt_; }
    ContextMenuLayer& context_menu() { return *context_menu_; }

private:
    ModalLayer* overlay_;
    ModalLayer* file_prompt_;
    ContextMenuLayer* context_menu_;
};

}  // namespace kelto
