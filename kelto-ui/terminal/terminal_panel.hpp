#pragma once
// The terminal panel below the editor: a toolbar with the terminal tabs and five buttons, and
// below it the active session's surface (with the scrollback bar while scrolled back) or an empty
// state. Built once; the view's render shows one frame of it.

#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/surface.hpp"
#include "kelto-editor/terminal_surface.hpp"
#include "kelto-terminal/snapshot.hpp"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace kelto {

class Button;
class ElidedLabel;
class IconView;

struct TerminalTabState {
    QString label;
    bool active = false;
    friend bool operator==(const TerminalTabState&, const TerminalTabState&) = default;
};

// One tab: icon, label and close button, keyed by its index.
class TerminalTabEntry : public ClickableRow {
public:
    TerminalTabEntry(int index, QWidget* parent);
    void show_state(const TerminalTabState& state);
    Button* close_button() const { return close_; }

private:
    std::optional<TerminalTabState> state_;
    IconView* icon_;
    ElidedLabel* label_;
    Button* close_;
};

class TerminalPanel : public Surface {
public:
    struct Listeners {
        std::function<void(int index)> tab_clicked;
        std::function<void(int index)> tab_closed;
        std::function<void()> pick_folder;
        std::function<void()> new_terminal;
        std::function<void()> copy_output;
        std::function<void()> open_external;
        std::function<void()> hide;
        std::function<void()> jump_to_bottom;
        TerminalSurface::Listeners surface;
    };

    TerminalPanel(Listeners listeners, QWidget* parent);

    // One frame. Without a session the body shows the empty state.
    void show_frame(const std::vector<TerminalTabState>& tabs, std::shared_ptr<TerminalSession> session,
                    TerminalSnapshot snapshot, bool focused);
    TerminalSurface* surface() const { return surface_; }

private:
    Listeners listeners_;
    QWidget* tab_row_;
    std::vector<TerminalTabEntry*> tabs_;
    QWidget* empty_state_;
    QWidget* session_column_;
    Surface* scrollback_bar_;
    QLabel* scrollback_text_;
    TerminalSurface* surface_;
};

}  // namespace kelto
