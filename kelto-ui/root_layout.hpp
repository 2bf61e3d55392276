#pragma once
// The widgets of the window's frame: rail, side panel, editor and terminal split, status bar.
// Built once; `KeltoAppView::render` updates them.

#include <array>
#include <memory>

class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace kelto {

class ElidedLabel;
class KeltoAppView;
class RailSlot;

struct RootLayout {
    std::array<RailSlot*, 3> nav_slots{};
    QToolButton* nav_terminal = nullptr;
    QToolButton* nav_palette = nullptr;
    QToolButton* nav_settings = nullptr;
    QSplitter* main_split = nullptr;
    QWidget* side_panel = nullptr;
    QLabel* side_title = nullptr;
    QStackedWidget* side_body = nullptr;  // one page per side-panel tab
    QSplitter* editor_terminal_split = nullptr;
    QWidget* tab_strip = nullptr;
    QWidget* terminal_panel = nullptr;
    QLabel* workspace_text = nullptr;
    QToolButton* status_git = nullptr;
    QToolButton* status_terminal = nullptr;
    ElidedLabel* message = nullptr;
    std::array<QLabel*, 3> right_texts{};
};

std::unique_ptr<RootLayout> build_root_layout(KeltoAppView& view);

}  // namespace kelto
