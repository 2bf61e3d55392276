#pragma once
// The one main view: every piece of UI state of the window and the handlers that change it.
// Handlers change fields and call `notify()`; `render()` brings the widgets in line with the fields.

#include "kelto-ai/ai_event.hpp"
#include "kelto-ai/hardware.hpp"
#include "kelto-ai/sidecar.hpp"
#include "kelto-config/session.hpp"
#include "kelto-config/session_writer.hpp"
#include "kelto-config/settings.hpp"
#include "kelto-config/workspace.hpp"
#include "kelto-git/status.hpp"
#include "kelto-config/dir_listing.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-search/fuzzy_rank.hpp"
#include "kelto-kit/ui_runtime.hpp"
#include "kelto-ui/shell/view_jobs.hpp"
#include "kelto-platform/error.hpp"
#include "kelto-platform/runtime.hpp"
#include "kelto-ui/explorer/tree_rows.hpp"
#include "kelto-ui/shell/panel_types.hpp"
#include "kelto-ui/shell/view_services.hpp"
#include "kelto-ui/shell/view_types.hpp"
#include "kelto-ui/scm/git_jobs.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelto {

class GitPanel;
class TerminalPanel;
class TerminalPickerCard;
class TextArea;
class TextInput;
struct TerminalKey;

struct RootLayout;

class KeltoAppView : public QWidget {
public:
    KeltoAppView(std::optional<std::filesystem::path> start_path, ViewServices services, QWidget* parent = nullptr);
    ~KeltoAppView() override;

    // Asks for one render on the next turn of the event loop; several requests coalesce.
    void notify();
    // Brings the widgets in line with the fields.
    void render();
    using QWidget::render;
    // Starts the work the first frame does not show (the GPU query, which starts a process, and the
    // model list, whose HTTP client would load its libraries meanwhile); called once that frame is
    // painted.
    void start_after_first_frame();

    // Status line.
    void set_status(std::string text, bool is_error);
    void set_status_text(std::string_view text, bool is_error);

    // Palette commands.
    void run_command(std::string_view id);

    // Workspace.
    void open_workspace(std::filesystem::path path);
    void open_folder_dialog();
    void open_workspace_file_dialog();
    void toggle_ignored_files();

    // File index and content search, each run in the background; only the newest job's result
    // is applied.
    void rebuild_file_index();
    void apply_file_index(WorkspaceFileList files);
    static WorkspaceFileList file_index_job(std::vector<WorkspaceFolder> folders, bool show_ignored, std::stop_token stop);
    void start_search();
    void apply_search_results(std::vector<SearchHit> hits);
    static std::vector<SearchHit> search_job(std::vector<WorkspaceFolder> folders, std::string query,
                                             bool case_sensitive, bool show_ignored, std::stop_token stop);

    // Editor tabs.
    void open_file(std::filesystem::path path, std::optional<std::size_t> line = std::nullopt);
    void save_active_file();
    void close_tab(std::size_t index);
    void toggle_soft_wrap();
    // Gives the keyboard focus to the active tab's editor or diff view, else to the editor area.
    void focus_active_tab();

    // Diff tabs.
    void open_file_diff(const std::filesystem::path& repo_path, const std::string& path, bool staged, bool untracked);
    void toggle_diff_mode();
    void open_commit_diff(const std::filesystem::path& repo_path, const CommitInfo& commit);
    void apply_commit_diff(const std::filesystem::path& repo_path, const CommitInfo& commit, Result<std::string> output);
    // Stages or unstages one hunk of the file-diff tab with this id. The diff is read again
    // first: a hunk that is no longer the same is refused, and the tab shows the fresh diff.
    void stage_hunk(std::uint64_t tab_id, std::size_t hunk);
    // The open file-diff tabs, for a rescan to read again.
    std::vector<DiffTabKey> open_file_diff_keys() const;
    // Puts a diff read again into the open file-diff tab it belongs to.
    void show_fresh_diff(const DiffTabKey& key, bool untracked, FileDiff diff);

    // Action handlers.
    void on_toggle_sidebar();
    void on_toggle_terminal();
    void on_close_tab();
    void on_quick_open();
    void on_command_palette();
    void on_focus_search();
    void on_new_terminal();
    void on_open_settings();
    void on_dismiss_overlay();
    void on_save_file();
    void on_focus_git();
    void on_generate_ai_commit();

    // Element handlers of the rail and the status bar.
    void on_nav_tab(SidebarTab tab);
    void on_status_git();

    // Element handlers of the tab strip, the editor area and the settings card.
    void on_tab_click(std::size_t index);
    void on_tab_close(std::size_t index);
    void on_set_wrap();
    void on_toggle_diff_mode();
    void on_copy_commit_hash(const std::string& hash);
    void on_hunk_action(std::uint64_t tab_id, std::size_t hunk);
    // The change subscriber of the editor of the tab with this id.
    void on_editor_event(std::uint64_t tab_id);

    // Source control: the repository list and its rescan, the git operations, the panel.
    // Scan, remote and commit jobs whose results are still to be applied.
    std::size_t git_busy() const;
    void refresh_git();
    void apply_repo_scan(RepoScan scan);
    void run_remote_op(const std::string& operation);
    void apply_git_remote_result(const std::string& operation, Status result);
    void commit_active_repo(bool push);
    void apply_commit_result(bool push, Result<CommitDone> result);
    void checkout_branch(const std::filesystem::path& repo_path, const std::string& branch);
    void create_branch();
    void stage_all(const std::filesystem::path& repo_path, bool stage);
    void stage_file(const std::filesystem::path& repo_path, const std::string& path, bool stage);
    void discard_file(const std::filesystem::path& repo_path, const std::string& path, bool untracked);
    void generate_ai_commit();
    void render_git_panel();

    // The AI engine's jobs: the streamed commit message, the model list, Free VRAM.
    using ModelList = Result<std::vector<std::string>>;
    // The unload's outcome; none when Ollama was not online at start-up and nothing was sent.
    using UnloadOutcome = std::optional<Status>;
    void spawn_ai_commit_receiver(AiEventReceiver events);
    // `received` is the text streamed so far in this generation.
    void apply_ai_commit_stream(AiEvent event, std::string& received);
    void fetch_ollama_models();
    // Stops the managed server and the AI jobs when the application quits, also when the view
    // itself is never destroyed.
    void stop_ai_on_quit();
    static void model_list_job(const std::string& url, const AiTimings& timings, const Sender<ModelList>& result,
                               const TaskContext& ctx);
    void spawn_model_list(Receiver<ModelList> result);
    void apply_model_list(ModelList outcome);
    void free_ai_vram();
    static void unload_job(const std::string& url, const std::string& model, bool online, const AiTimings& timings,
                           const Sender<UnloadOutcome>& done, const TaskContext& ctx);
    void spawn_free_vram(Result<bool> stopped, Receiver<UnloadOutcome> done);
    void on_vram_released(const Result<bool>& stopped, const UnloadOutcome& unloaded);

    // Element handlers of the source-control panel.
    void on_select_repo(std::size_t index);
    void on_repo_filter(bool dirty);
    void on_commit_style();
    void on_commit_language();
    void on_toggle_branches();
    void on_toggle_commits();
    void git_pull();
    void git_push();
    void git_fetch();
    void on_stage_all(const std::filesystem::path& repo_path, bool staged);
    void on_change_row(const std::filesystem::path& repo_path, const std::string& path, bool staged, bool untracked);
    void on_change_open(const std::filesystem::path& repo_path, const std::string& path);
    void on_change_discard(const std::filesystem::path& repo_path, const std::string& path, bool untracked);
    void on_change_stage(const std::filesystem::path& repo_path, const std::string& path, bool staged);
    void on_commit_row(const std::filesystem::path& repo_path, const CommitInfo& commit);
    void on_commit_row_copy(const std::string& hash);
    void on_branch_chip(const std::filesystem::path& repo_path, const std::string& branch);

    // Element handlers of the search panel and the overlay cards.
    void on_search_case_toggle();
    void on_search_go();
    void open_search_hit(std::filesystem::path path, std::uint64_t line);
    void close_overlay();
    void on_quick_open_row(std::filesystem::path path);
    void on_palette_row(std::string_view id);
    void on_set_ignored();
    void on_font_dec();
    void on_font_inc();
    void on_keep_alive(std::uint64_t secs);
    void on_engine(BackendMode mode);
    void on_free_vram();

    // Terminal tabs and panel.
    void new_terminal(std::optional<std::filesystem::path> folder);
    void toggle_terminal();
    void close_terminal(std::size_t index);
    std::filesystem::path default_terminal_cwd() const;
    void on_terminal_tab_click(std::size_t index);
    void on_terminal_tab_close(std::size_t index);
    void show_terminal_folder_picker();
    void hide_terminal();
    void focus_terminal_surface();
    void copy_terminal_output();
    void open_external_terminal_here();
    void jump_terminal_to_bottom(const std::shared_ptr<TerminalSession>& session);
    // Whether the focused terminal consumed the key.
    bool on_terminal_key_down(const TerminalKey& key);
    // The terminal folder picker's card, kept by the overlay host; each call brings its rows in
    // line with the workspace's folders.
    QWidget* render_terminal_picker();
    void on_terminal_picker_row(const std::filesystem::path& folder);
    void open_terminal_in_folder();

    // Input subscribers.
    enum class InputEvent { Change, Enter };
    void on_search_input(InputEvent event);
    void on_quick_open_input(InputEvent event);
    void on_palette_input(InputEvent event);

    // Explorer: the tree, the prompt and the context menu.
    std::vector<TreeRow> visible_tree_rows();
    void toggle_dir_expanded(std::filesystem::path path);
    std::string workspace_relative_path(const std::filesystem::path& path) const;
    void refresh_explorer();
    void on_recent_workspace(std::filesystem::path path);
    void on_tree_row_click(const std::filesystem::path& path, bool is_dir);
    void open_entry_context_menu(const std::filesystem::path& path, bool is_dir, bool is_root, QPointF position);
    void open_repo_context_menu(const std::filesystem::path& repo, QPointF position);
    void close_context_menu();
    void open_terminal_at(const std::filesystem::path& folder);
    void open_external_terminal_at(const std::filesystem::path& folder);
    void reveal_path(const std::filesystem::path& path);
    void copy_path(const std::filesystem::path& path);
    void copy_relative_path(const std::filesystem::path& path);
    void copy_repo_path(const std::filesystem::path& repo);
    void open_fs_prompt(FsPrompt prompt);
    void submit_fs_prompt();
    void cancel_fs_prompt();
    void explorer_action();
    void on_fs_prompt_input(InputEvent event);

    // Every background job of the view.
    JobRunner jobs;
    QWidget* focus_handle;
    // The AI jobs' async runtime; declared before `sidecar`, so it stops after the view's holder is gone.
    Runtime runtime;
    std::vector<QMetaObject::Connection> _subscriptions;
    Settings settings;
    SessionState session;
    // Saves `session` off the UI thread; the quit waits for it.
    SessionWriter session_writer{session_path()};
    std::optional<StatusMessage> status;
    std::optional<Workspace> workspace;
    ExpandedDirs expanded_dirs;
    DirCache dir_cache;
    WorkspaceFileList file_index;
    FileListRanking quick_open_ranking;  // over file_index: forgotten whenever that is replaced
    std::vector<Tab> tabs;
    TextInput* search_input;
    std::vector<SearchHit> search_results;
    TextInput* quick_open_input;
    std::string quick_open_query;
    TextInput* palette_input;
    std::string palette_query;
    std::vector<std::filesystem::path> repo_roots;
    std::vector<RepoStatus> repos;
    TextInput* branch_input;
    TextArea* commit_input;
    QWidget* terminal_focus;
    std::vector<TerminalTab> terminals;
    std::optional<ContextMenu> context_menu;
    std::optional<FsPrompt> fs_prompt;
    TextInput* fs_prompt_input;
    HardwareInfo hardware;
    std::vector<std::string> ai_models;
    std::string ai_status = "Ready";
    SidecarHandle sidecar;
    std::optional<std::size_t> active_tab;
    std::optional<std::size_t> active_terminal;
    std::uint64_t status_generation = 0;
    std::uint64_t next_tab_id = 1;
    std::size_t active_repo = 0;
    std::uint64_t next_terminal_id = 1;
    bool sidebar_visible = true;
    bool search_case_sensitive = false;
    bool search_running = false;
    bool repo_filter_dirty = true;
    bool branches_expanded = false;
    bool commits_expanded = false;
    bool diff_unified = true;
    bool terminal_visible = false;
    bool ollama_online = false;
    bool ai_generating = false;
    CommitLanguage commit_language;
    SidebarTab sidebar_tab = SidebarTab::Explorer;
    CommitStyle commit_style;
    OverlayKind overlay = OverlayKind::None;

private:
    void clear_status_after_timeout(std::uint64_t generation);
    void probe_gpu();
    std::optional<std::size_t> active_terminal_index() const;
    void render_terminal_panel();
    TerminalPanel& terminal_panel();
    void spawn_output_pump(Receiver<TerminalWakeup> wakeups);
    // Gives the terminal the focus once the next render has shown its surface.
    void focus_terminal_after_render();
    bool copy_visible_terminal_text();
    void subscribe_inputs();
    void render_tab_strip();
    void render_editor_area();
    void render_explorer();
    void render_fs_prompt();
    void render_context_menu();
    void render_search_panel();
    void render_overlay();
    void spawn_file_index(std::vector<WorkspaceFolder> folders, bool show_ignored);
    void spawn_workspace_search(std::vector<WorkspaceFolder> folders, std::string query, bool case_sensitive,
                                bool show_ignored);
    // Puts `files` in place of the file index and frees the replaced one.
    void replace_file_index(WorkspaceFileList files);
    EditorTab* active_editor_tab();
    // Adds a tab's widget to the editor area and brings it to the front at once, so it can take the
    // focus before the next render; later renders show it while its tab is active.
    void host_tab_widget(QWidget& widget);

    ViewServices services_;
    std::unique_ptr<RootLayout> layout_;
    GitPanel* git_panel_ = nullptr;  // built on the first frame that shows it
    bool render_pending_ = false;
    TerminalPanel* terminal_panel_ = nullptr;
    QPointer<TerminalPickerCard> terminal_picker_;
    bool terminal_focus_pending_ = false;
};

}  // namespace kelto
