// Editor tabs: opening a file (or activating the tab that already shows it), saving, closing any
// tab, soft wrap, and the tab strip's clicks.

#include "kelto-documents/document.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-ui/shell/view.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelto {
namespace {

// The file name as the tab strip and the save message show it; "file" when there is none or it
// is not valid text.
std::string file_title(const std::filesystem::path& path) {
    const auto name = last_name(path);
    if (name.empty() || !path_is_unicode(name)) return "file";
    return path_to_utf8(name);
}

// Turns a line number counted from 1 into the index counted from 0 that the editor takes: 42 gives
// 41, while 0 and 1 both give 0. The cap comes before the cast, which would otherwise wrap a huge
// number round to an unrelated line.
std::uint32_t caret_line_index(std::size_t line) {
    const std::size_t index = line == 0 ? 0 : line - 1;
    return static_cast<std::uint32_t>(std::min<std::size_t>(index, UINT32_MAX));
}

}  // namespace

void KeltoAppView::open_file(std::filesystem::path path, std::optional<std::size_t> line) {
    // Only editor tabs are compared, so a diff tab of the same path does not keep the file from
    // being opened for editing.
    const auto open = std::ranges::find_if(tabs, [&](const Tab& tab) {
        const auto* editor_tab = std::get_if<EditorTab>(&tab);
        return editor_tab && path_equal(editor_tab->path, path);
    });
    if (open != tabs.end()) {
        active_tab = static_cast<std::size_t>(open - tabs.begin());
        // Without a line the caret stays where it was. With one, the editor is hosted first,
        // because its tab may not be the one on screen and the focus needs a shown widget.
        if (line) {
            auto& editor = *std::get<EditorTab>(*open).editor;
            editor.move_caret_to_line(caret_line_index(*line));
            host_tab_widget(editor);
            editor.focus();
        }
        notify();
        return;
    }

    auto loaded = load_document(path);
    if (!loaded) {
        set_status(fmt::format("Cannot open file: {}", loaded.error().outermost()), true);
        return;
    }
    // The text_changed callback below captures this id and not an index, since indices shift when
    // an earlier tab closes.
    const std::uint64_t id = next_tab_id++;
    WidgetHandle<CodeEditor> editor(new CodeEditor(loaded->language, std::move(loaded->text), settings.soft_wrap));
    // Placed before the signals are connected, so this first caret move triggers no notification.
    if (line) editor->move_caret_to_line(caret_line_index(*line));

    Subscription subscription({
        QObject::connect(editor.get(), &CodeEditor::text_changed,
                         weak_listener(*this, [id](KeltoAppView& v) { v.on_editor_event(id); })),
        // The status bar shows the caret's line and column.
        QObject::connect(editor.get(), &CodeEditor::caret_moved, weak_listener(*this, &KeltoAppView::notify)),
    });
    host_tab_widget(*editor);
    editor->focus();
    // Taken before the path is moved from: the fields below are initialised in order, so a title
    // computed there would read an emptied path.
    std::string title = file_title(path);
    tabs.push_back(EditorTab{.id = id,
                             .path = std::move(path),
                             .title = std::move(title),
                             .language = loaded->language,
                             .editor = std::move(editor),
                             .subscription = std::move(subscription),
                             .crlf = loaded->crlf,
                             .dirty = false});
    active_tab = tabs.size() - 1;
    notify();
}

void KeltoAppView::on_editor_event(std::uint64_t tab_id) {
    const auto it = std::ranges::find_if(tabs, [&](const Tab& tab) { return kelto::tab_id(tab) == tab_id; });
    if (it == tabs.end()) return;
    auto* editor_tab = std::get_if<EditorTab>(&*it);
    if (!editor_tab) return;
    editor_tab->dirty = true;
    notify();
}

// The result points into `tabs`, so it must not be kept across opening or closing a tab. It is
// null for a diff tab as well as for a missing or out-of-range active index.
EditorTab* KeltoAppView::active_editor_tab() {
    if (!active_tab || *active_tab >= tabs.size()) return nullptr;
    return std::get_if<EditorTab>(&tabs[*active_tab]);
}

void KeltoAppView::save_active_file() {
    EditorTab* tab = active_editor_tab();
    if (!tab) return;
    // A failed save returns early and leaves the tab marked as unsaved.
    if (auto saved = save_document(tab->path, tab->editor->text(), tab->crlf); !saved) {
        set_status(fmt::format("Save failed: {}", saved.error().outermost()), true);
        return;
    }
    tab->dirty = false;
    set_status(fmt::format("Saved {}", file_title(tab->path)), false);
}

void KeltoAppView::close_tab(std::size_t index) {
    if (index >= tabs.size()) return;
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(index));
    const std::size_t n = tabs.size();
    if (n == 0) {
        active_tab.reset();
    } else if (active_tab) {
        // Closing tab 0 of 4 with tab 2 active gives 1, the same tab in its new place. Closing the
        // active tab keeps the index, so its right neighbour becomes active, or the new last tab
        // if it was at the end.
        if (*active_tab >= n) {
            active_tab = n - 1;
        } else if (*active_tab > index) {
            *active_tab -= 1;
        }
    }
    notify();
}

void KeltoAppView::toggle_soft_wrap() {
    settings.soft_wrap = !settings.soft_wrap;
    (void)save_settings(settings);  // the new value holds in memory whether or not it was written
    // Editors in background tabs are updated too; later ones get the setting in open_file.
    for (auto& tab : tabs)
        if (auto* editor_tab = std::get_if<EditorTab>(&tab)) editor_tab->editor->set_soft_wrap(settings.soft_wrap);
    notify();
}

void KeltoAppView::on_tab_click(std::size_t index) {
    active_tab = index;
    notify();
}

void KeltoAppView::on_tab_close(std::size_t index) { close_tab(index); }

void KeltoAppView::on_set_wrap() { toggle_soft_wrap(); }

}  // namespace kelto
