#pragma once
// The search subsystem's widgets in the window: the search panel in its side-panel page and the
// overlay host with the quick-open, palette, settings and terminal-folder cards. Each is built the
// first time it is shown, so none costs the first frame, and kept; each list also keeps what its
// rows' clicks act on, as the last frame drew them.

#include "kelto-ui/search/overlay_host.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QWidget;

namespace kelto {

class KeltoAppView;
class ListCard;
class ModalLayer;
class SearchPanel;
class SettingsCard;

struct SearchWidgets {
    explicit SearchWidgets(ModalLayer& overlay_layer) : overlay(overlay_layer) {}

    QWidget* search_page = nullptr;  // where the search panel goes
    SearchPanel* panel = nullptr;
    std::vector<std::pair<std::filesystem::path, std::uint64_t>> hit_targets;  // path and line
    OverlayHost overlay;
    ListCard* quick_open = nullptr;
    QLabel* quick_open_count = nullptr;
    std::vector<std::filesystem::path> quick_open_targets;
    ListCard* palette = nullptr;
    std::vector<std::string_view> palette_targets;  // command ids
    SettingsCard* settings = nullptr;
};

// The search panel will fill `search_page` and the cards go under `overlay_layer`; none is built yet.
std::unique_ptr<SearchWidgets> build_search_widgets(KeltoAppView& view, QWidget& search_page,
                                                    ModalLayer& overlay_layer);

// The search panel, built into its page the first time it is asked for. Before its input is
// focused: moving a focused input into the panel would take its focus away.
SearchPanel& search_panel(KeltoAppView& view, SearchWidgets& widgets);

// Builds the card shown for `kind` the first time it is asked for (None builds nothing). Before the
// card's input is focused, as above.
void build_overlay_card(KeltoAppView& view, SearchWidgets& widgets, OverlayKind kind);

}  // namespace kelto
