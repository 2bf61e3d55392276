// The file index behind quick open and the content search behind the search panel: both run in
// the background, and only the newest request's result is ever applied.

#include "kelto-kit/text_input.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-ui/search/search_texts.hpp"
#include "kelto-ui/shell/view.hpp"

#include <utility>

namespace kelto {

WorkspaceFileList KeltoAppView::file_index_job(std::vector<WorkspaceFolder> folders, bool show_ignored) {
    return index_workspace_files(folders, show_ignored, kFileIndexLimit);
}

std::vector<SearchHit> KeltoAppView::search_job(std::vector<WorkspaceFolder> folders, std::string query,
                                                bool case_sensitive, bool show_ignored) {
    return search_in_workspace(folders, query, case_sensitive, show_ignored, kSearchHitCap);
}

void KeltoAppView::rebuild_file_index() {
    // A newer generation makes every result still on its way stale, also one for a workspace
    // that is no longer open.
    const std::uint64_t generation = ++file_index_generation;
    if (!workspace) {
        replace_file_index(WorkspaceFileList());
        return;
    }
    spawn_file_index(clone_workspace_folders(workspace->folders), settings.show_ignored_files, generation);
}

void KeltoAppView::spawn_file_index(std::vector<WorkspaceFolder> folders, bool show_ignored,
                                    std::uint64_t generation) {
    background_.run(
        *this, [folders = std::move(folders), show_ignored]() mutable {
            return file_index_job(std::move(folders), show_ignored);
        },
        [this, generation](WorkspaceFileList files) { apply_file_index(generation, std::move(files)); });
}

void KeltoAppView::apply_file_index(std::uint64_t generation, WorkspaceFileList files) {
    if (generation != file_index_generation) return;
    replace_file_index(std::move(files));
    notify();
}

void KeltoAppView::replace_file_index(WorkspaceFileList files) {
    // The index is a few buffers: even a full one frees in a fraction of a millisecond (free_index
    // in bench/search_bench.cpp), too little for a background job. Exchanged rather than assigned,
    // since assigning an empty index would keep the old one's path buffer.
    (void)std::exchange(file_index, std::move(files));
}

void KeltoAppView::start_search() {
    std::string query = search_input->value().toStdString();
    if (text::trim(query).empty()) {
        // Also outdates a search still running, so its hits never refill the list.
        ++search_generation;
        search_results.clear();
        search_running = false;
        notify();
        return;
    }
    if (!workspace) {
        set_status_text("Open a workspace before searching.", true);
        return;
    }
    const std::uint64_t generation = ++search_generation;
    search_running = true;
    notify();
    spawn_workspace_search(clone_workspace_folders(workspace->folders), std::move(query), search_case_sensitive,
                           settings.show_ignored_files, generation);
}

void KeltoAppView::spawn_workspace_search(std::vector<WorkspaceFolder> folders, std::string query,
                                          bool case_sensitive, bool show_ignored, std::uint64_t generation) {
    background_.run(
        *this,
        [folders = std::move(folders), query = std::move(query), case_sensitive, show_ignored]() mutable {
            return search_job(std::move(folders), std::move(query), case_sensitive, show_ignored);
        },
        [this, generation](std::vector<SearchHit> hits) { apply_search_results(generation, std::move(hits)); });
}

void KeltoAppView::apply_search_results(std::uint64_t generation, std::vector<SearchHit> hits) {
    if (generation != search_generation) return;
    search_results = std::move(hits);
    search_running = false;
    notify();
}

void KeltoAppView::on_search_input(InputEvent event) {
    if (event == InputEvent::Enter) start_search();
}

void KeltoAppView::on_search_case_toggle() {
    search_case_sensitive = !search_case_sensitive;
    start_search();
}

void KeltoAppView::on_search_go() { start_search(); }

void KeltoAppView::open_search_hit(std::filesystem::path path, std::uint64_t line) {
    open_file(std::move(path), line);
}

}  // namespace kelto
