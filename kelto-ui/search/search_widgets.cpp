/*
 * Creates the search panel and the overlay cards on first use and connects their signals to the
 * view. build_search_widgets sets up only the holder and the dismiss request; the drawing code
 * then calls search_panel and build_overlay_card each time, and they build just what is missing. A
 * click passes from a list through row_listener, which works with the targets the drawing code
 * stored for its rows, to a handler of KeltoAppView. Cards start without a parent and get one when
 * the overlay host adds them to its column.
 */
#include "kelto-ui/search/search_widgets.hpp"

#include "kelto-kit/layers.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/search/list_card.hpp"
#include "kelto-ui/search/search_panel.hpp"
#include "kelto-ui/search/settings_card.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

// One 16 px line between two equal paddings; the palette's rows below are 4 px taller.
constexpr int kQuickOpenRowHeight = 2 * rem(0.375) + 16;
constexpr int kPaletteRowHeight = 2 * rem(0.375) + 20;  // room for the key badge

// The page must not have a layout yet, since Qt allows a widget only one and this function
// installs it.
SearchPanel* build_panel(KeltoAppView& view, SearchWidgets& widgets, QWidget& page) {
    // The input is the view's own and is only placed in the panel, so the view can read the query
    // from it directly. Each hit target is a pair of path and line, filled by render_search_panel
    // in row order.
    auto* panel = new SearchPanel(
        view.search_input,
        {.case_toggle = weak_listener(view, [](KeltoAppView& v) { v.on_search_case_toggle(); }),
         .go = weak_listener(view, [](KeltoAppView& v) { v.on_search_go(); }),
         .hit_clicked = row_listener(view, widgets.hit_targets,
                                     [](KeltoAppView& v, const auto& hit) { v.open_search_hit(hit.first, hit.second); })},
        &page);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    panel->show();  // built into a window that may already be on screen
    return panel;
}

void build_quick_open(KeltoAppView& view, SearchWidgets& widgets) {
    widgets.quick_open = new ListCard({.title = QStringLiteral("QUICK OPEN (Ctrl+P)"),
                                       .list_id = QStringLiteral("quick-open-list"),
                                       .row_id = QStringLiteral("qo-item"),
                                       .row_height = kQuickOpenRowHeight,
                                       .empty_text = QStringLiteral("No matching files found in workspace.")},
                                      view.quick_open_input);
    // The count label starts empty and gets its text on each draw. It is added after the title
    // row's stretch, which pushes it to the right edge.
    widgets.quick_open_count = text_label({}, ThemeColor::TextMuted, 400, widgets.quick_open);
    widgets.quick_open_count->setObjectName("quick-open-count");
    widgets.quick_open->title_row()->addWidget(widgets.quick_open_count);
    // The handler takes its path by value, so it works on a copy that stays valid when
    // quick_open_targets is refilled.
    QObject::connect(widgets.quick_open->list(), &VirtualList::row_clicked,
                     row_listener(view, widgets.quick_open_targets,
                                  [](KeltoAppView& v, const std::filesystem::path& path) { v.on_quick_open_row(path); }));
    widgets.overlay.add_card(OverlayKind::QuickOpen, widgets.quick_open);
}

void build_palette(KeltoAppView& view, SearchWidgets& widgets) {
    // No empty text is given, so a query that matches no command leaves a blank list.
    widgets.palette = new ListCard({.title = QStringLiteral("COMMAND PALETTE (Ctrl+Shift+P)"),
                                    .list_id = QStringLiteral("palette-list"),
                                    .row_id = QStringLiteral("pal-cmd"),
                                    .row_height = kPaletteRowHeight},
                                   view.palette_input);
    // The targets are command ids in row order, and the clicked one goes on to run_command.
    QObject::connect(widgets.palette->list(), &VirtualList::row_clicked,
                     row_listener(view, widgets.palette_targets,
                                  [](KeltoAppView& v, std::string_view id) { v.on_palette_row(id); }));
    widgets.overlay.add_card(OverlayKind::CommandPalette, widgets.palette);
}

void build_settings(KeltoAppView& view, SearchWidgets& widgets) {
    // Most listeners only report a click, but keep_alive and engine also pass the chosen value,
    // which the view stores in its settings.
    widgets.settings = new SettingsCard(
        {.close = weak_listener(view, [](KeltoAppView& v) { v.close_overlay(); }),
         .toggle_wrap = weak_listener(view, [](KeltoAppView& v) { v.on_set_wrap(); }),
         .toggle_ignored = weak_listener(view, [](KeltoAppView& v) { v.on_set_ignored(); }),
         .font_dec = weak_listener(view, [](KeltoAppView& v) { v.on_font_dec(); }),
         .font_inc = weak_listener(view, [](KeltoAppView& v) { v.on_font_inc(); }),
         .keep_alive = weak_listener(view, [](KeltoAppView& v, std::uint64_t secs) { v.on_keep_alive(secs); }),
         .engine = weak_listener(view, [](KeltoAppView& v, BackendMode mode) { v.on_engine(mode); }),
         .free_vram = weak_listener(view, [](KeltoAppView& v) { v.on_free_vram(); })});
    widgets.overlay.add_card(OverlayKind::Settings, widgets.settings);
}

}  // namespace

// The layer must outlive the returned widgets, because the overlay host keeps a reference to it.
std::unique_ptr<SearchWidgets> build_search_widgets(KeltoAppView& view, QWidget& search_page,
                                                    ModalLayer& overlay_layer) {
    auto widgets = std::make_unique<SearchWidgets>(overlay_layer);
    widgets->search_page = &search_page;
    // A dismiss request only sets the view's overlay to None and notifies; the layer itself is
    // hidden when render_overlay next passes None to the host. It is connected once here, not per
    // card, so one dismissal makes one call.
    QObject::connect(&overlay_layer, &Layer::dismiss_requested, weak_listener(view, [](KeltoAppView& v) { v.close_overlay(); }));
    return widgets;
}

SearchPanel& search_panel(KeltoAppView& view, SearchWidgets& widgets) {
    // A null panel marks the first use; from then on the same panel is returned.
    if (!widgets.panel) widgets.panel = build_panel(view, widgets, *widgets.search_page);
    return *widgets.panel;
}

void build_overlay_card(KeltoAppView& view, SearchWidgets& widgets, OverlayKind kind) {
    // Adding a second card of the same kind would overwrite the host's pointer and leave the
    // earlier card in the column with nothing to hide it.
    if (kind == OverlayKind::None || widgets.overlay.has_card(kind)) return;
    switch (kind) {
        case OverlayKind::None: break;
        case OverlayKind::QuickOpen: build_quick_open(view, widgets); break;
        case OverlayKind::CommandPalette: build_palette(view, widgets); break;
        case OverlayKind::Settings: build_settings(view, widgets); break;
        // The view supplies this card itself, and render_overlay calls the same method again on
        // each draw to refresh it.
        case OverlayKind::TerminalFolderPicker: widgets.overlay.add_card(kind, view.render_terminal_picker()); break;
    }
}

}  // namespace kelto
