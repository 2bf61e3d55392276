#pragma once
// The painted screen of one terminal session: rows of styled runs laid on a fixed grid of cells,
// the cursor as a block (focused) or an outline, and the key, wheel and press listeners.

#include "kelto-kit/key_bindings.hpp"
#include "kelto-terminal/key_input.hpp"
#include "kelto-terminal/snapshot.hpp"

#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace kelto {

class TerminalSession;

class TerminalSurface : public QWidget, public KeyConsumer {
public:
    struct Listeners {
        // A key press while focused; returns whether the terminal consumed it.
        std::function<bool(const TerminalKey& key)> key_down;
        // After the wheel moved the session's view.
        std::function<void()> scrolled;
        std::function<void()> left_pressed;
    };

    // Padding between the surface's edge and its grid of cells.
    static constexpr int kPadX = 8;  // 0.5 rem
    static constexpr int kPadY = 6;  // 0.375 rem

    TerminalSurface(Listeners listeners, QWidget* parent = nullptr);

    // One frame: the session the listeners act on (none for the empty state), its rows, and
    // whether the terminal has the keyboard focus. Fits the session's grid to the surface.
    void show_frame(std::shared_ptr<TerminalSession> session, std::vector<std::vector<TerminalSpan>> rows, bool focused);
    const std::shared_ptr<TerminalSession>& session() const { return session_; }

    bool consumes_key(const QKeyEvent& event) const override;
    // The key as the terminal's key rules name it.
    static TerminalKey terminal_key(const QKeyEvent& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The cursor's look follows the focus between frames too.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab and shift+tab go to the shell, not to the next widget.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void fit_grid() const;

    Listeners listeners_;
    std::shared_ptr<TerminalSession> session_;
    std::vector<std::vector<TerminalSpan>> rows_;
    bool focused_ = false;
    QFont font_;
    QFont bold_font_;
    int baseline_ = 0;
};

}  // namespace kelto
