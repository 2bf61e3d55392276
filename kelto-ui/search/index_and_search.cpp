// The file index behind quick open and the content search behind the search panel: both run in
// the background on the job runner, where only the newest job of each kind counts.

#include "kelto-kit/text_input.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-ui/search/search_texts.hpp"
#include "kelto-ui/shell/view.hpp"

#include <utility>

namespace kelto {

WorkspaceFileList KeltoAppView::file_index_job(std::vector<WorkspaceFolder> folders, bool show_ignored,
                                               std::stop_token stop) {
    return index_workspace_files(folders, show_ignored, kFileIndexLimit, stop);
}

std::vector<SearchHit> KeltoAppView::search_job(std::vector<WorkspaceFolder> folders, std::string query,
                                                bool case_sensitive, bool show_ignored, std::stop_token stop) {
    return search_in_workspace(folders, query, case_sensitive, show_ignored, kSearchHitCap, stop);
}

void KeltoAppView::rebuild_file_index() {
    if (!workspace) {
        // Also for a walk still running: its list never comes back.
        jobs.cancel(kFileIndexJob);
        replace_file_index(WorkspaceFileList());
        return;
    }
    spawn_file_index(clone_workspace_folders(workspace->folders), settings.show_ignored_files);
}

void KeltoAppView::spawn_file_index(std::vector<WorkspaceFolder> folders, bool show_ignored) {
    jobs.start(
        kFileIndexJob,
        [folders = std::move(folders), show_ignored](const RunControl& control) mutable {
            return file_index_job(std::move(folders), show_ignored, control.stop);
        },
        [this](WorkspaceFileList files) { apply_file_index(std::move(files)); });
}

void KeltoAppView::apply_file_index(WorkspaceFileList files) {
    replace_file_index(std::move(files));
    notify();
}

void KeltoAppView::replace_file_index(WorkspaceFileList files) {
    // The index is a few buffers: even a full one frees in a fraction of a millisecond (free_index
    // in bench/search_bench.cpp), too little for a background job. Exchanged rather than assigned,
    // since assigning an empty index would keep the old one's path buffer.
    (void)std::exchange(file_index, std::move(files));
    quick_open_ranking.forget();
}

void KeltoAppView::start_search() {
    std::string query = search_input->value().toStdString();
    if (text::trim(query).empty()) {
        // Also ends a search still running, so its hits never refill the list.
        jobs.cancel(kSearchJob);
        search_results.clear();
        search_running = false;
        notify();
        return;
    }
    if (!workspace) {
        set_status_text("Open a workspace before searching.", true);
        return;
    }
    search_running = true;
    notify();
    spawn_workspace_search(clone_workspace_folders(workspace->folders), std::move(query), search_case_sensitive,
                           settings.show_ignored_files);
}

void KeltoAppView::spawn_workspace_search(std::vector<WorkspaceFolder> folders, std::string query,
                                          bool case_sensitive, bool show_ignored) {
    jobs.start(
        kSearchJob,
        [folders = std::move(folders), query = std::move(query), case_sensitive, show_ignored](const RunControl& control) mutable {
            return search_job(std::move(folders), std::move(query), case_sensitive, show_ignored, control.stop);
        },
        [this](std::vector<SearchHit> hits) { apply_search_results(std::move(hits)); });
}

void KeltoAppView::apply_search_results(std::vector<SearchHit> hits) {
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
