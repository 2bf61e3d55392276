// Drawing the search panel and the open overlay card from the view's fields.

#include "kelto-kit/kit.hpp"
#include "kelto-kit/desktop_services.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-search/fuzzy_rank.hpp"
#include "kelto-ui/search/list_card.hpp"
#include "kelto-ui/search/palette_filter.hpp"
#include "kelto-ui/search/search_panel.hpp"
#include "kelto-ui/search/search_texts.hpp"
#include "kelto-ui/search/search_widgets.hpp"
#include "kelto-ui/search/settings_card.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QLabel>

namespace kelto {
namespace {

// The row has two lines, label and preview, which is what the panel's fixed row height allows for.
ListRow render_search_hit_row(const SearchHit& hit) {
    return {.lines = {{RowText{.text = to_qstring(search_hit_label(hit)),
                               .color = theme_color(ThemeColor::Accent),
                               .weight = 600,
                               .grow = true}},
                      {RowText{.text = to_qstring(hit.preview), .color = theme_color(ThemeColor::TextSecondary), .grow = true}}}};
}

ListRow render_quick_open_row(const WorkspaceFile& file) {
    return {.lines = {{RowIcon{.path = QStringLiteral("icons/file-code.svg"), .color = theme_color(ThemeColor::Accent)},
                       RowText{.text = to_qstring(file.display), .color = theme_color(ThemeColor::TextPrimary), .grow = true}}}};
}

ListRow render_palette_row(const CommandSpec& command) {
    std::vector<RowCell> cells{
        RowText{.text = to_qstring(command.title), .color = theme_color(ThemeColor::TextPrimary), .grow = true}};
    // A command without a shortcut gets no badge cell, since an empty one would still paint its
    // border and padding.
    if (!command.shortcut.empty())
        cells.push_back(RowBadge{.text = to_qstring(command.shortcut),
                                 .foreground = theme_color(ThemeColor::TextSecondary),
                                 .background = theme_color(ThemeColor::RowHover),
                                 .border = theme_color(ThemeColor::CardBorder),
                                 .radius = 4,
                                 .padding_x = rem(0.375),
                                 .padding_y = rem(0.125)});
    return {.lines = {std::move(cells)}};
}

}  // namespace

// Rebuilds the panel's rows from the view's fields, together with the list that tells what a click
// on each row opens.
void KeltoAppView::render_search_panel() {
    auto& widgets = *layout_->search;
    SearchPanelState state{.case_sensitive = search_case_sensitive,
                           .running = search_running,
                           .status = to_qstring(search_status_text(search_running, search_results.size()))};
    state.hits.reserve(search_results.size());
    // Targets and rows are filled in the same loop, so position i means the same hit in both.
    // Without the clear, old targets would stay in front and clicks would open hits of an earlier
    // search.
    widgets.hit_targets.clear();
    for (const SearchHit& hit : search_results) {
        state.hits.push_back(render_search_hit_row(hit));
        widgets.hit_targets.emplace_back(hit.path, hit.line);
    }
    // The first call also builds the panel; later ones reuse it.
    search_panel(*this, widgets).show_state(std::move(state));
}

void KeltoAppView::render_overlay() {
    auto& widgets = *layout_->search;
    // This comes before the switch because the branches use the card's widgets, which don't exist
    // until the card has been opened once.
    build_overlay_card(*this, widgets, overlay);
    switch (overlay) {
        case OverlayKind::None: break;
        case OverlayKind::QuickOpen: {
            // At most kQuickOpenRows matches come back, best used as indices into file_index,
            // which must not be replaced while the loop below reads them.
            const auto ranked = quick_open_ranking.rank(file_index, quick_open_query, kQuickOpenRows);
            std::vector<ListRow> rows;
            rows.reserve(ranked.size());
            widgets.quick_open_targets.clear();
            for (const FileMatch& match : ranked) {
                // Records with path objects only for the rows shown, never for the whole index.
                WorkspaceFile file = file_index.file(match.index);
                // The row is made first, while the file is still whole; its path is then moved
                // into the targets at the same position.
                rows.push_back(render_quick_open_row(file));
                widgets.quick_open_targets.push_back(std::move(file.path));
            }
            // The count is that of the whole index, not of the matches: with 5000 files and 30
            // rows shown it reads "5000 indexed files".
            widgets.quick_open_count->setText(to_qstring(indexed_files_text(file_index.size())));
            widgets.quick_open->show_rows(std::move(rows));
            break;
        }
        case OverlayKind::CommandPalette: {
            std::vector<ListRow> rows;
            widgets.palette_targets.clear();
            // The query is prepared on each draw, so palette_query can keep the text just as it
            // was typed.
            for (const CommandSpec* command : filter_palette_commands(prepare_palette_query(palette_query))) {
                rows.push_back(render_palette_row(*command));
                // The id is kept rather than the row's text, because a click runs the command by
                // its id.
                widgets.palette_targets.push_back(command->id);
            }
            widgets.palette->show_rows(std::move(rows));
            break;
        }
        case OverlayKind::TerminalFolderPicker:
            render_terminal_picker();
            break;
        case OverlayKind::Settings:
            widgets.settings->show_state(settings, qstring_from_path(config_dir()));
            break;
    }
    // The host comes last, so a card already has its new rows when the layer measures and places
    // it. With None no card was filled, and this call closes the layer.
    widgets.overlay.show(overlay);
}

}  // namespace kelto
