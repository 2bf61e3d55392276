#include "kelto-ui/search/search_widgets.hpp"

#include "kelto-kit/layers.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-ui/search/list_card.hpp"
#include "kelto-ui/search/search_panel.hpp"
#include "kelto-ui/search/settings_card.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kQuickOpenRowHeight = 2 * rem(0.375) + 16;
constexpr int kPaletteRowHeight = 2 * rem(0.375) + 20;  // room for the key badge

// A listener that reaches the view only while it exists.
template <class Handler>
auto on_view(KeltoAppView& view, Handler handler) {
    return [weak = QPointer<KeltoAppView>(&view), handler](auto&&... args) {
        if (weak) handler(*weak, std::forward<decltype(args)>(args)...);
    };
}

// Calls `act` with the value the clicked row was drawn with; a stale index finds nothing.
template <class Values, class Act>
auto on_row(KeltoAppView& view, const Values& values, Act act) {
    return on_view(view, [&values, act](KeltoAppView& v, int index) {
        if (index >= 0 && std::size_t(index) < values.size()) act(v, values[std::size_t(index)]);
    });
}

SearchPanel* build_panel(KeltoAppView& view, SearchWidgets& widgets, QWidget& page) {
    auto* panel = new SearchPanel(
        view.search_input,
        {.case_toggle = on_view(view, [](KeltoAppView& v) { v.on_search_case_toggle(); }),
         .go = on_view(view, [](KeltoAppView& v) { v.on_search_go(); }),
         .hit_clicked = on_row(view, widgets.hit_targets,
                               [](KeltoAppView& v, const auto& hit) { v.open_search_hit(hit.first, hit.second); })},
        &page);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}

void build_quick_open(KeltoAppView& view, SearchWidgets& widgets) {
    widgets.quick_open = new ListCard({.title = QStringLiteral("QUICK OPEN (Ctrl+P)"),
                                       .list_id = QStringLiteral("quick-open-list"),
                                       .row_id = QStringLiteral("qo-item"),
                                       .row_height = kQuickOpenRowHeight,
                                       .empty_text = QStringLiteral("No matching files found in workspace.")},
                                      view.quick_open_input);
    widgets.quick_open_count = text_label({}, ThemeColor::TextMuted, 400, widgets.quick_open);
    widgets.quick_open_count->setObjectName("quick-open-count");
    widgets.quick_open->title_row()->addWidget(widgets.quick_open_count);
    QObject::connect(widgets.quick_open->list(), &VirtualList::row_clicked,
                     on_row(view, widgets.quick_open_targets,
                            [](KeltoAppView& v, const std::filesystem::path& path) { v.on_quick_open_row(path); }));
    widgets.overlay.add_card(OverlayKind::QuickOpen, widgets.quick_open);
}

void build_palette(KeltoAppView& view, SearchWidgets& widgets) {
    widgets.palette = new ListCard({.title = QStringLiteral("COMMAND PALETTE (Ctrl+Shift+P)"),
                                    .list_id = QStringLiteral("palette-list"),
                                    .row_id = QStringLiteral("pal-cmd"),
                                    .row_height = kPaletteRowHeight},
                                   view.palette_input);
    QObject::connect(widgets.palette->list(), &VirtualList::row_clicked,
                     on_row(view, widgets.palette_targets,
                            [](KeltoAppView& v, std::string_view id) { v.on_palette_row(id); }));
    widgets.overlay.add_card(OverlayKind::CommandPalette, widgets.palette);
}

void build_settings(KeltoAppView& view, SearchWidgets& widgets) {
    widgets.settings = new SettingsCard(
        {.close = on_view(view, [](KeltoAppView& v) { v.close_overlay(); }),
         .toggle_wrap = on_view(view, [](KeltoAppView& v) { v.on_set_wrap(); }),
         .toggle_ignored = on_view(view, [](KeltoAppView& v) { v.on_set_ignored(); }),
         .font_dec = on_view(view, [](KeltoAppView& v) { v.on_font_dec(); }),
         .font_inc = on_view(view, [](KeltoAppView& v) { v.on_font_inc(); }),
         .keep_alive = on_view(view, [](KeltoAppView& v, std::uint64_t secs) { v.on_keep_alive(secs); }),
         .engine = on_view(view, [](KeltoAppView& v, BackendMode mode) { v.on_engine(mode); }),
         .free_vram = on_view(view, [](KeltoAppView& v) { v.on_free_vram(); })});
    widgets.overlay.add_card(OverlayKind::Settings, widgets.settings);
}

}  // namespace

std::unique_ptr<SearchWidgets> build_search_widgets(KeltoAppView& view, QWidget& search_page,
                                                    ModalLayer& overlay_layer) {
    auto widgets = std::make_unique<SearchWidgets>(overlay_layer);
    widgets->panel = build_panel(view, *widgets, search_page);
    build_quick_open(view, *widgets);
    build_palette(view, *widgets);
    build_settings(view, *widgets);
    // Left out until the terminal lands: its folder picker card, added under OverlayKind::TerminalFolderPicker.
    QObject::connect(&overlay_layer, &Layer::dismiss_requested, on_view(view, [](KeltoAppView& v) { v.close_overlay(); }));
    return widgets;
}

}  // namespace kelto
