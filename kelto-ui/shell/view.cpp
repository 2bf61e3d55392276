#include "kelto-ui/shell/view.hpp"

#include "kelto-kit/text_area.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/shell/root_layout.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <fmt/format.h>

#include <system_error>

namespace kelto {
namespace {

constexpr int kCommitRowsMin = 3, kCommitRowsMax = 7;

TextInput* single_line_input(const char* placeholder, QWidget* parent) {
    auto* input = new TextInput(placeholder, parent);
    input->hide();  // shown by the panel or card that hosts it
    return input;
}

QWidget* focus_target(QWidget* parent) {
    auto* target = new QWidget(parent);
    target->setFocusPolicy(Qt::StrongFocus);
    return target;
}

}  // namespace

KeltoAppView::KeltoAppView(std::optional<std::filesystem::path> start_path, ViewServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("kelto-root");
    LoadedSettings loaded_settings = load_settings_checked();
    settings = std::move(loaded_settings.settings);
    session = load_session();
    hardware = detect_processor();

    search_input = single_line_input("Search in workspace (Enter)...", this);
    quick_open_input = single_line_input("Type file name or path...", this);
    palette_input = single_line_input("Type a command...", this);
    branch_input = single_line_input("New branch name...", this);
    fs_prompt_input = single_line_input("Enter name...", this);
    commit_input = new TextArea(kCommitRowsMin, kCommitRowsMax, "Commit message (or click AI Commit)...", this);
    commit_input->hide();
    subscribe_inputs();

    focus_handle = focus_target(this);
    terminal_focus = focus_target(this);
    commit_language = settings.commit_language;
    commit_style = settings.commit_style;
    stop_ai_on_quit();
    // The window goes at once. The process stays, unseen, only for the session's last write and
    // for work that changes a repository (a commit, a pull, a push), which runs to its end,
    // bounded; every other job is ended. No result is shown.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        const QPointer<KeltoAppView> self(this);
        window()->hide();
        QGuiApplication::sync();  // handles pending events, which may delete the window and so the view
        if (!self) return;        // its destructor has closed the jobs
        jobs.close();
        session_writer.wait();
    });

    layout_ = build_root_layout(*this);

    if (start_path) {
        open_workspace(std::move(*start_path));
    } else if (std::error_code ec; session.last_workspace && std::filesystem::exists(*session.last_workspace, ec)) {
        open_workspace(*session.last_workspace);
    }
    // Last, so that the workspace's message does not hide it; as an error it stays until replaced.
    if (loaded_settings.problem)
        set_status(fmt::format("settings.toml not used (defaults in effect): {}", *loaded_settings.problem), true);
    render();
}

KeltoAppView::~KeltoAppView() { jobs.close(); }

void KeltoAppView::start_after_first_frame() {
    probe_gpu();
    fetch_ollama_models();
}

void KeltoAppView::probe_gpu() {
    // The processor facts are read at once; the GPU query, which may hang, runs in the background.
    jobs.start(
        kHardwareProbeJob,
        [limit = services_.ai.timings.gpu_query_limit](const RunControl& control) { return detect_hardware(control.stop, limit); },
        [this](HardwareInfo info) { hardware = std::move(info); });
}

void KeltoAppView::subscribe_inputs() {
    auto subscribe = [&](TextInput* input, void (KeltoAppView::*handler)(InputEvent)) {
        _subscriptions.push_back(connect(input, &TextInput::changed, weak_listener(*this, [handler](KeltoAppView& v, const QString&) {
            (v.*handler)(InputEvent::Change);
        })));
        // The secondary Enter acts as the plain one.
        _subscriptions.push_back(connect(input, &TextInput::entered, weak_listener(*this, [handler](KeltoAppView& v, bool) {
            (v.*handler)(InputEvent::Enter);
        })));
    };
    subscribe(search_input, &KeltoAppView::on_search_input);
    subscribe(quick_open_input, &KeltoAppView::on_quick_open_input);
    subscribe(palette_input, &KeltoAppView::on_palette_input);
    subscribe(fs_prompt_input, &KeltoAppView::on_fs_prompt_input);
}

}  // namespace kelto
