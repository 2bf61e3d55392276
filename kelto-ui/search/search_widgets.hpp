#pragma once
// The search subsystem's widgets in the window: the search panel in its side-panel page and the
// overlay host with the quick-open, palette and settings cards. Built once with the root layout;
// each list also keeps what its rows' clicks act on, as the last frame drew them.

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

// Fills `search_page` with the search panel and puts the cards under `overlay_layer`.
std::unique_ptr<SearchWidgets> build_search_widgets(KeltoAppView& view, QWidget& search_page,
                                                    ModalLayer& overlay_layer);

}  // namespace kelto
