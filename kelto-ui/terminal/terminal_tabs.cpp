// The terminal tabs of the main view: starting a session in a new tab, showing and hiding the
// panel, closing a tab, the default start folder, and the handlers of the panel's buttons.

#include "kelto-kit/to_qstring.hpp"
#include "kelto-kit/ui_runtime.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-terminal/external_terminal.hpp"
#include "kelto-terminal/key_input.hpp"
#include "kelto-terminal/session.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QString>

#include <fmt/format.h>

#include <system_error>

namespace fs = std::filesystem;

namespace kelto {
namespace {

// The grid a shell is spawned with, before the surface has fitted the session to its own size.
constexpr std::uint16_t kStartRows = 16;
constexpr std::uint16_t kStartCols = 100;

bool is_folder(const fs::path& path) {
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The start folder's last component, or "shell" for a root, ".", "..", or a name that is not UTF-8.
std::string terminal_folder_name(const fs::path& folder) {
    const fs::path name = last_name(folder);
    if (name.empty() || name == "." || !path_is_unicode(name)) return "shell";
    return path_to_utf8(name);
}

}  // namespace

std::optional<std::size_t> KeltoAppView::active_terminal_index() const {
    // The empty check also keeps size() - 1 below from wrapping around. A stored index past the
    // end is read as the last tab: 5 with three tabs gives 2.
    if (!active_terminal || terminals.empty()) return std::nullopt;
    return std::min(*active_terminal, terminals.size() - 1);
}

void KeltoAppView::new_terminal(std::optional<fs::path> folder) {
    fs::path start = folder ? std::move(*folder) : default_terminal_cwd();
    // The name is taken now because start is moved into the tab below.
    const std::string name = terminal_folder_name(start);
    auto started = TerminalSession::spawn(start, kStartRows, kStartCols);
    if (!started) {
        set_status(fmt::format("Failed to start terminal: {}", started.error().outermost()), true);
        return;
    }
    // The id is drawn after the spawn has succeeded, so a failed start uses none, and closing a
    // tab does not give its id back.
    const std::uint64_t id = next_terminal_id++;
    // The title reads the shell's label before the session is moved out of started on the next
    // line.
    std::string title = fmt::format("{} \u00b7 {}", name, started->session->shell_label);
    terminals.push_back(TerminalTab{std::move(title), std::move(start), std::move(started->session), id});
    active_terminal = terminals.size() - 1;
    terminal_visible = true;
    focus_terminal_after_render();
    spawn_output_pump(std::move(started->wakeups));
    notify();
}

void KeltoAppView::spawn_output_pump(Receiver<TerminalWakeup> wakeups) {
    // The QPointer turns null when the view is destroyed, so a late wake-up does nothing. The
    // wake-up's content is ignored: the redraw takes a new snapshot of the active session.
    QPointer<KeltoAppView> weak(this);
    // Wake-ups that queue up while the UI is busy are drained together; the redraws they ask for
    // coalesce into one.
    receive_on_ui<TerminalWakeup>(*this, std::move(wakeups), [weak](TerminalWakeup) {
        if (weak) weak->notify();
    });
}

void KeltoAppView::toggle_terminal() {
    if (terminal_visible) {
        terminal_visible = false;
        // Focus leaves the terminal before the redraw, so keys no longer go to a hidden surface.
        focus_handle->setFocus();
        notify();
        return;
    }
    terminal_visible = true;
    if (terminals.empty()) {
        new_terminal(std::nullopt);  // a failed start leaves the panel shown with its empty state
        return;
    }
    focus_terminal_after_render();
    notify();
}

void KeltoAppView::close_terminal(std::size_t index) {
    // An index with no tab behind it is ignored.
    if (index >= terminals.size()) return;
    terminals.erase(terminals.begin() + static_cast<std::ptrdiff_t>(index));
    if (terminals.empty()) {
        terminal_visible = false;
        active_terminal.reset();
        focus_handle->setFocus();
    } else {
        // The tab that moves into the gap becomes active, or the new last one if the end was
        // closed. With three tabs, closing 1 activates the former 2 at index 1, and closing 2 also
        // gives 1.
        active_terminal = std::min(index, terminals.size() - 1);
        focus_terminal_after_render();
    }
    notify();
}

fs::path KeltoAppView::default_terminal_cwd() const {
    // Each candidate must still be a folder on disk: first the active repository, then the first
    // workspace folder. After them comes the process's current folder, or "." if that cannot be
    // read.
    if (active_repo < repos.size() && is_folder(repos[active_repo].path)) return repos[active_repo].path;
    if (workspace && !workspace->folders.empty() && is_folder(workspace->folders.front().path))
        return workspace->folders.front().path;
    std::error_code ec;
    fs::path current = fs::current_path(ec);
    return ec ? fs::path(".") : current;
}

// The surface may not be built or shown yet, so the request is only noted. render_terminal_panel
// clears the flag and sets the focus after showing the frame.
void KeltoAppView::focus_terminal_after_render() { terminal_focus_pending_ = true; }

void KeltoAppView::on_new_terminal() { new_terminal(std::nullopt); }

void KeltoAppView::on_toggle_terminal() { toggle_terminal(); }

void KeltoAppView::on_terminal_tab_click(std::size_t index) {
    // The index is stored unchecked, since active_terminal_index limits it when it is read.
    active_terminal = index;
    focus_terminal_after_render();
    notify();
}

void KeltoAppView::on_terminal_tab_close(std::size_t index) { close_terminal(index); }

void KeltoAppView::show_terminal_folder_picker() {
    overlay = OverlayKind::TerminalFolderPicker;
    notify();
}

void KeltoAppView::hide_terminal() {
    terminal_visible = false;
    focus_handle->setFocus();
    notify();
}

void KeltoAppView::focus_terminal_surface() {
    terminal_focus->setFocus();
    notify();
}

bool KeltoAppView::copy_visible_terminal_text() {
    const auto index = active_terminal_index();
    if (!index) return false;
    const std::string text = terminals[*index].session->visible_text();
    // With no text to copy, the clipboard and the status line keep what they had.
    if (text.empty()) return false;
    services_.desktop->set_clipboard_text(to_qstring(text));
    set_status_text("Copied terminal output", false);
    return true;
}

void KeltoAppView::copy_terminal_output() { copy_visible_terminal_text(); }

void KeltoAppView::open_external_terminal_here() {
    const auto index = active_terminal_index();
    // This is the folder the tab was opened with, so a cd typed in its shell has no effect here.
    const fs::path folder = index ? terminals[*index].cwd : default_terminal_cwd();
    if (const Status opened = open_external_terminal(folder); !opened) {
        set_status(fmt::format("External terminal failed: {}", opened.error().outermost()), true);
    }
}

// The session comes from the caller instead of the active index, so the jump reaches the one whose
// scrollback bar was clicked.
void KeltoAppView::jump_terminal_to_bottom(const std::shared_ptr<TerminalSession>& session) {
    session->scroll_to_bottom();
    notify();
}

bool KeltoAppView::on_terminal_key_down(const TerminalKey& key) {
    const TerminalKeyAction action = terminal_key_action(key);
    const auto index = active_terminal_index();
    // False tells the caller that the terminal did not use the key. Without a tab that holds for
    // each key, even one that would copy or paste.
    if (action.kind == TerminalKeyAction::Kind::PassThrough || !index) return false;
    TerminalSession& session = *terminals[*index].session;
    switch (action.kind) {
        case TerminalKeyAction::Kind::Copy:
            copy_visible_terminal_text();
            // The key counts as used even if there was nothing to copy, so it does not go on to
            // the application.
            return true;
        case TerminalKeyAction::Kind::Paste:
            if (const auto text = services_.desktop->clipboard_text()) {
                session.write_input(terminal_paste_bytes(text->toStdString()));
                notify();
            }
            return true;
        case TerminalKeyAction::Kind::Send:
            session.write_input(action.bytes);
            notify();
            return true;
        // Already returned above; the case is listed so that the switch names this kind too.
        case TerminalKeyAction::Kind::PassThrough:
            break;
    }
    return false;
}

}  // namespace kelto
