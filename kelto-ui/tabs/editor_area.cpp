#include "kelto-ui/tabs/editor_area.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/flow_layout.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/surface.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-ui/tabs/welcome.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kBadgeRadius = 4;
// The part of a diff's path that stays in sight however narrow the header.
constexpr int kPathMinimumWidth = rem(8);

// A small rounded box of accent text on the badge background ("Working Tree", a commit hash).
QLabel* badge(const QFont& font, QWidget* parent, QHBoxLayout* into) {
    auto* box = new Surface({.background = theme_color(ThemeColor::BadgeBackground), .radius = kBadgeRadius}, parent);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(rem(0.375), rem(0.125), rem(0.375), rem(0.125));
    auto* text = new QLabel(box);
    text->setFont(font);
    set_text_color(*text, theme_color(ThemeColor::Accent));
    layout->addWidget(text);
    into->addWidget(box);
    return text;
}

Surface* header_surface(QWidget* parent) {
    auto* header = new Surface({.background = theme_color(ThemeColor::CardBackground),
                                .border = theme_color(ThemeColor::Divider),
                                .border_edges = Qt::BottomEdge},
                               parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(rem(0.75), rem(0.375), rem(0.75), rem(0.375) + 1);
    row->setSpacing(rem(0.5));
    return header;
}

// The copy button and the hunk buttons share one look, the two view toggles another.
constexpr ButtonStyle kActionStyle = ButtonStyle::Ghost;
constexpr ButtonStyle kToggleStyle = ButtonStyle::Secondary;

// The header's buttons: on one line while the header has room for it, wrapped onto further lines
// when not, so each keeps its full width.
class HeaderButtons : public QWidget {
public:
    explicit HeaderButtons(QWidget* parent) : QWidget(parent) { new FlowLayout(rem(0.375), this); }

    // One line of the shown buttons; the layout's minimum is the widest of them.
    QSize sizeHint() const override {
        QSize line;
        for (int i = 0; i < layout()->count(); ++i) {
            const QWidget* button = layout()->itemAt(i)->widget();
            if (button->isHidden()) continue;
            line.rwidth() += (line.width() > 0 ? rem(0.375) : 0) + button->sizeHint().width();
            line.setHeight(std::max(line.height(), button->sizeHint().height()));
        }
        return line;
    }
};

QString toggle_label(bool unified) { return unified ? QStringLiteral("View: Unified") : QStringLiteral("View: Split"); }

}  // namespace

EditorArea::EditorArea(Listeners listeners, QWidget* parent) : QWidget(parent), listeners_(std::move(listeners)) {
    setObjectName("kelto-editor-area");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme_color(ThemeColor::WindowBackground));
    setPalette(palette);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    stack_ = new QStackedWidget(this);
    welcome_ = new WelcomeScreen({listeners_.open_folder, listeners_.open_workspace}, stack_);
    stack_->addWidget(welcome_);
    column_->addWidget(stack_, 1);
    show_welcome();
}

Surface* EditorArea::header(Surface*& slot, Surface* (EditorArea::*build)()) {
    if (!slot) {
        slot = (this->*build)();
        column_->insertWidget(column_->indexOf(stack_), slot);
    }
    return slot;
}

Surface* EditorArea::build_file_header() {
    auto* header = header_surface(this);
    auto* row = static_cast<QHBoxLayout*>(header->layout());
    // The path gives way first, cut with "…": the layout sees no width wish of it, so only the
    // room the badge and the buttons leave is its, up to its text's width. The buttons wrap once
    // the path is down to its minimum, which keeps the start of it in sight.
    file_path_ = new ElidedLabel({}, theme_color(ThemeColor::TextPrimary), ui_font(kTextXs, 600), header);
    file_path_->setObjectName("diff-path");
    file_path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(file_path_, 1);
    side_badge_ = badge(ui_font(kTextXs), header, row);
    side_badge_->setObjectName("diff-side");
    row->addStretch(1);

    auto* buttons = new HeaderButtons(header);
    auto* right = buttons->layout();
    for (std::size_t i = 0; i < hunk_buttons_.size(); ++i) {
        auto* button = make_button("hunk-act", {.style = kActionStyle, .size = ButtonSize::ExtraSmall}, buttons);
        set_element_id(*button, "hunk-act", static_cast<int>(i));
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [this, i] { listeners_.hunk_action(file_state_.tab_id, i); });
        right->addWidget(button);
        hunk_buttons_[i] = button;
    }
    file_toggle_ = make_button("diff-toggle-mode", {.style = kToggleStyle, .size = ButtonSize::ExtraSmall}, buttons);
    QObject::connect(file_toggle_, &QAbstractButton::clicked, this, [this] { listeners_.toggle_diff_mode(); });
    right->addWidget(file_toggle_);
    row->addWidget(buttons);
    return header;
}

Surface* EditorArea::build_commit_header() {
    auto* header = header_surface(this);
    auto* row = static_cast<QHBoxLayout*>(header->layout());
    auto* left = new QHBoxLayout;
    left->setSpacing(rem(0.5));
    hash_badge_ = badge(code_font(kTextXs), header, left);
    hash_badge_->setObjectName("commit-diff-hash");
    subject_ = new ElidedLabel({}, theme_color(ThemeColor::TextPrimary), ui_font(kTextXs, 600), header);
    subject_->setObjectName("commit-diff-subject");
    // The subject keeps its natural width and gives way first, cut with "…"; the author follows
    // it directly, and the room the right group leaves stays empty after them.
    left->addWidget(subject_);
    author_ = new QLabel(header);
    author_->setObjectName("commit-diff-author");
    author_->setFont(ui_font(kTextXs));
    set_text_color(*author_, theme_color(ThemeColor::TextMuted));
    author_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    left->addWidget(author_);
    left->addStretch(1);
    row->addLayout(left, 1);

    auto* right = new QHBoxLayout;
    right->setSpacing(rem(0.375));
    auto* copy = make_button(
        "commit-diff-copy-hash",
        {.icon = "icons/copy.svg", .label = "Copy Hash", .style = kActionStyle, .size = ButtonSize::ExtraSmall}, header);
    QObject::connect(copy, &QAbstractButton::clicked, this, [this] { listeners_.copy_hash(commit_state_.short_sha); });
    right->addWidget(copy);
    commit_toggle_ = make_button("commit-diff-toggle-mode", {.style = kToggleStyle, .size = ButtonSize::ExtraSmall}, header);
    QObject::connect(commit_toggle_, &QAbstractButton::clicked, this, [this] { listeners_.toggle_diff_mode(); });
    right->addWidget(commit_toggle_);
    row->addLayout(right);
    return header;
}

void EditorArea::host(QWidget& tab_widget) {
    if (stack_->indexOf(&tab_widget) < 0) stack_->addWidget(&tab_widget);
    stack_->setCurrentWidget(&tab_widget);
}

void EditorArea::show_page(QWidget& page, QWidget* header) {
    host(page);
    for (Surface* built : {file_header_, commit_header_})
        if (built) built->setVisible(header == built);
}

void EditorArea::show_welcome() { show_page(*welcome_, nullptr); }

void EditorArea::show_editor(QWidget& editor) { show_page(editor, nullptr); }

void EditorArea::show_file_diff(QWidget& diff, const FileDiffHeaderState& state) {
    Surface* shown_header = header(file_header_, &EditorArea::build_file_header);
    file_state_ = state;
    file_path_->set_text(state.path);
    const int path_width = file_path_->sizeHint().width();
    file_path_->setMinimumWidth(std::min(path_width, kPathMinimumWidth));
    file_path_->setMaximumWidth(path_width);
    side_badge_->setText(state.staged ? QStringLiteral("Staged Index") : QStringLiteral("Working Tree"));
    for (std::size_t i = 0; i < hunk_buttons_.size(); ++i) {
        const bool shown = i < state.hunk_labels.size();
        if (shown) hunk_buttons_[i]->set_label(state.hunk_labels[i]);
        hunk_buttons_[i]->setVisible(shown);
    }
    file_toggle_->set_label(toggle_label(state.unified));
    show_page(diff, shown_header);
}

void EditorArea::show_commit_diff(QWidget& diff, const CommitDiffHeaderState& state) {
    Surface* shown_header = header(commit_header_, &EditorArea::build_commit_header);
    commit_state_ = state;
    hash_badge_->setText(to_qstring(state.short_sha));
    subject_->set_text(state.subject);
    author_->setText(state.author);
    commit_toggle_->set_label(toggle_label(state.unified));
    show_page(diff, shown_header);
}

}  // namespace kelto
