/*
 * Builds the main view and decides which workspace it starts with. The constructor loads the
 * settings and session, then creates the inputs and focus targets as members before it passes
 * itself to build_root_layout and install_actions, so both find them in place. Opening the
 * workspace comes after that, and one render at the end shows the result. From then on, typing and
 * Enter in two of the inputs return through the handlers connected in subscribe_inputs.
 */
#include "kelto-ui/view.hpp"

#include "kelto-ui/actions.hpp"
#include "kelto-ui/root_layout.hpp"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <system_error>

namespace kelto {
namespace {

QLineEdit* single_line_input(const char* placeholder, QWidget* parent) {
    auto* input = new QLineEdit(parent);
    input->setPlaceholderText(placeholder);
    input->hide();  // shown by the panel or card that hosts it
    return input;
}

// An empty widget that can take the focus by click or Tab, so that the focus can rest somewhere
// other than in a text input.
QWidget* focus_target(QWidget* parent) {
    auto* target = new QWidget(parent);
    target->setFocusPolicy(Qt::StrongFocus);
    return target;
}

}  // namespace

KeltoAppView::KeltoAppView(std::optional<std::filesystem::path> start_path, ViewServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("kelto-root");
    settings = load_settings();
    session = load_session();
    hardware = detect_hardware();

    search_input = single_line_input("Search in workspace (Enter)...", this);
    quick_open_input = single_line_input("Type file name or path...", this);
    palette_input = single_line_input("Type a command...", this);
    branch_input = single_line_input("New branch name...", this);
    fs_prompt_input = single_line_input("Enter name...", this);
    commit_input = new QPlainTextEdit(this);
    commit_input->setPlaceholderText("Commit message (or click AI Commit)...");
    commit_input->hide();
    subscribe_inputs();

    focus_handle = focus_target(this);
    terminal_focus = focus_target(this);
    commit_language = settings.commit_language;
    commit_style = settings.commit_style;

    layout_ = build_root_layout(*this);
    install_actions(*this);

    // A start path that is present wins even when it is empty, and a failure to open it does not
    // fall back to the session. The session's path is tested with an error code, so one that
    // cannot be examined is skipped instead of throwing.
    if (start_path) {
        open_workspace(std::move(*start_path));
    } else if (std::error_code ec; session.last_workspace && std::filesystem::exists(*session.last_workspace, ec)) {
        open_workspace(*session.last_workspace);
    }
    render();
}

KeltoAppView::~KeltoAppView() = default;

void KeltoAppView::subscribe_inputs() {
    // Searching and the explorer's prompt subscribe once their panels exist.
    QPointer<KeltoAppView> weak(this);
    auto subscribe = [&](QLineEdit* input, void (KeltoAppView::*handler)(InputEvent)) {
        // The connection has no receiver that would end it along with the view, so the handler
        // checks the weak pointer first. textChanged also fires when code sets the text, not just
        // when the user types.
        _subscriptions.push_back(connect(input, &QLineEdit::textChanged, [weak, handler] {
            if (weak) (weak.data()->*handler)(InputEvent::Change);
        }));
        _subscriptions.push_back(connect(input, &QLineEdit::returnPressed, [weak, handler] {
            if (weak) (weak.data()->*handler)(InputEvent::Enter);
        }));
    };
    subscribe(quick_open_input, &KeltoAppView::on_quick_open_input);
    subscribe(palette_input, &KeltoAppView::on_palette_input);
}

}  // namespace kelto
