// Drawing the tabs: the strip's entries and the editor area's content for the active tab.

#include "kelto-platform/paths.hpp"
#include "kelto-ui/scm/scm_rules.hpp"
#include "kelto-ui/tabs/editor_area.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/tabs/tab_strip.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QString>

#include <algorithm>

namespace kelto {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// One entry of the tab strip; an active index past the end highlights no entry.
TabEntryState render_editor_tab(const Tab& tab, std::size_t index, std::optional<std::size_t> active_tab) {
    // An empty `active_tab` compares unequal to every index, so then no entry is active.
    TabEntryState state{.title = qt(tab_title(tab)), .active = active_tab == index};
    if (const auto* editor_tab = std::get_if<EditorTab>(&tab)) {
        state.kind = TabKind::Editor;
        state.dirty = editor_tab->dirty;
    } else {
        // Diff tabs leave `dirty` at its default of false, so they show no unsaved dot.
        state.kind = std::holds_alternative<FileDiffTab>(tab) ? TabKind::FileDiff : TabKind::CommitDiff;
    }
    return state;
}

FileDiffHeaderState file_diff_header(const FileDiffTab& tab) {
    FileDiffHeaderState state{.tab_id = tab.id, .path = qt(tab.path), .staged = tab.staged, .unified = tab.unified};
    // Label i describes hunk i, so a button's position is also its hunk's index. A file with 9
    // hunks gets labels for the first 6 only, which keeps the list within the header's fixed array
    // of buttons.
    const std::size_t shown = std::min(tab.hunks.size(), EditorArea::kMaxHunkButtons);
    for (std::size_t i = 0; i < shown; ++i) state.hunk_labels.push_back(qt(hunk_action_label(tab.staged, i, tab.hunks[i].new_start)));
    return state;
}

CommitDiffHeaderState commit_diff_header(const CommitDiffTab& tab) {
    return {.short_sha = tab.commit.short_sha,
            .subject = qt(tab.commit.subject),
            .author = qt(tab.commit.author),
            .unified = tab.unified};
}

}  // namespace

// Builds the state of every entry afresh on each call. That stays cheap because an entry whose
// state is unchanged returns before touching its widgets.
void KeltoAppView::render_tab_strip() {
    std::vector<TabEntryState> entries;
    entries.reserve(tabs.size());
    for (std::size_t i = 0; i < tabs.size(); ++i) entries.push_back(render_editor_tab(tabs[i], i, active_tab));
    layout_->tab_strip->show_entries(entries);
}

void KeltoAppView::render_editor_area() {
    auto& area = *layout_->editor_area;
    if (!active_tab || *active_tab >= tabs.size()) {
        area.show_welcome();
        return;
    }
    // The branches must be `if constexpr`: the lambda is compiled once per tab type, and an editor
    // tab has `editor` where the diff tabs have `diff`. The last branch takes the commit diff.
    std::visit(
        [&](auto& tab) {
            using T = std::decay_t<decltype(tab)>;
            if constexpr (std::is_same_v<T, EditorTab>) {
                // The editor keeps the size in range whatever the settings file holds.
                tab.editor->set_font_size(settings.font_size);
                // The font size set just before reaches only the active editor; one in the
                // background gets the current size when it is next drawn here.
                area.show_editor(*tab.editor);
            } else if constexpr (std::is_same_v<T, FileDiffTab>) {
                area.show_file_diff(*tab.diff, file_diff_header(tab));
            } else {
                area.show_commit_diff(*tab.diff, commit_diff_header(tab));
            }
        },
        tabs[*active_tab]);
}

// Gives the keyboard to whatever the area is showing. With no usable active tab it goes to
// `focus_handle`, so the focus does not stay on a widget that is no longer shown.
void KeltoAppView::focus_active_tab() {
    if (!active_tab || *active_tab >= tabs.size()) {
        focus_handle->setFocus(Qt::OtherFocusReason);
        return;
    }
    std::visit(
        [](auto& tab) {
            if constexpr (std::is_same_v<std::decay_t<decltype(tab)>, EditorTab>) {
                tab.editor->focus();
            } else {
                tab.diff->setFocus(Qt::OtherFocusReason);
            }
        },
        tabs[*active_tab]);
}

// Lets code that opens or reuses a tab put its widget on screen before the next render, which
// open_file needs in order to focus an editor straight away.
void KeltoAppView::host_tab_widget(QWidget& widget) { layout_->editor_area->host(widget); }

}  // namespace kelto
