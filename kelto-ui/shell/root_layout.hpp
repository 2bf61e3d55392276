#pragma once
// The widgets of the window's frame: rail, side panel, editor and terminal split, status bar.
// Built once; `KeltoAppView::render` updates them.

#include "kelto-kit/layers.hpp"

#include <array>
#include <memory>

class QLabel;
class QStackedWidget;
class QWidget;

namespace kelto {

class Button;
class EditorArea;
class ElidedLabel;
class ExplorerPanel;
class KeltoAppView;
class PanelGroup;
class RailSlot;
class TabStrip;
struct SearchWidgets;

struct StatusItem {
    QWidget* row = nullptr;
    ElidedLabel* text = nullptr;
};

struct RootLayout {
    std::array<RailSlot*, 3> nav_slots{};
    Button* nav_terminal = nullptr;
    Button* nav_palette = nullptr;
    Button* nav_settings = nullptr;
    PanelGroup* main_split = nullptr;
    QLabel* side_title = nullptr;
    QStackedWidget* side_body = nullptr;  // one page per side-panel tab
    ExplorerPanel* explorer = nullptr;
    PanelGroup* editor_terminal_split = nullptr;
    TabStrip* tab_strip = nullptr;
    EditorArea* editor_area = nullptr;
    StatusItem workspace;
    StatusItem git;
    StatusItem terminal;
    ElidedLabel* message = nullptr;
    std::array<QLabel*, 3> right_texts{};
    std::unique_ptr<LayerStack> layers;  // overlay < file prompt < context menu
    std::unique_ptr<SearchWidgets> search;

    ~RootLayout();
};

std::unique_ptr<RootLayout> build_root_layout(KeltoAppView& view);

}  // namespace kelto
