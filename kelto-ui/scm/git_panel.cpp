/*
 * Builds the whole source-control panel once and afterwards redraws it from a single
 * GitPanelState. show_state stores the state, picks the empty or the main page, and passes on to
 * the show_ methods, which set texts, styles and visibility. Repository and commit rows come from
 * pools that grow as needed and hide their spare rows. Click handlers read state_ at the time of
 * the click, by row or slot number, and call the view if it still exists, so the widgets and
 * state_ must be kept in step.
 */
#include "kelto-ui/scm/git_panel.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/flow_layout.hpp"
#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/pill_badge.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/vertical_scroll.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kelto {
namespace {

// Also used to work out the list's height and the active bar's length, so a change here moves all
// three together.
constexpr int kRepoRowHeight = 28;
// The list's height once it scrolls, whatever the number of repositories.
constexpr int kRepoListFixedHeight = 164;
// Six rows of 28 pixels need 168, already more than the fixed 164, so the sixth row is where the
// list starts to scroll.
constexpr std::size_t kRepoRowsBeforeScroll = 6;
constexpr int kCommitDotSize = 7;

QColor color(ThemeColor id) { return theme_color(id); }
QString qt(const std::string& text) { return QString::fromStdString(text); }
// For widgets coloured through a style sheet; name() gives the colour as #rrggbb, without its
// alpha.
QString style_color(ThemeColor id) { return QStringLiteral("color: %1;").arg(color(id).name()); }

Button* kit_button(const QString& id, ButtonStyle style, ButtonSize size, QWidget* parent) {
    auto* button = new Button(id, parent);
    button->set_style(style);
    button->set_size(size);
    return button;
}

// With an owner the layout is installed on that widget. With null it is loose and must be added to
// another layout, which then owns it.
QHBoxLayout* row_layout(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout* column_layout(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return column;
}

// Callers make the content margin one pixel larger on the bordered edge, to leave the line free.
Surface* bordered(Qt::Edges edges, QWidget* parent) {
    return new Surface({.border = color(ThemeColor::Divider), .border_edges = edges}, parent);
}

// Calls `handler` on the view for a click, unless the view is gone.
template <class Handler>
void on_click(QAbstractButton* button, const QPointer<KeltoAppView>& view, Handler handler) {
    // The lambda holds its own QPointer, which turns null when the view is destroyed. The
    // connection lasts as long as the button, so whatever the handler captures must live at least
    // that long; handlers that capture the panel rely on the button being its descendant.
    QObject::connect(button, &QAbstractButton::clicked, [view, handler] {
        if (view) handler(*view);
    });
}

// The same for rows, whose signal is ClickableRow's own, so they cannot go through on_click.
template <class Handler>
void on_row_click(ClickableRow* row, const QPointer<KeltoAppView>& view, Handler handler) {
    QObject::connect(row, &ClickableRow::clicked, [view, handler] {
        if (view) handler(*view);
    });
}

}  // namespace

// One segment of the repository filter: selected, or muted text that brightens under the pointer.
class FilterChip : public QAbstractButton {
public:
    FilterChip(const QString& id, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(id);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the chip when the pointer enters or leaves. Without it the underMouse()
        // colour in paintEvent could stay out of date.
        setAttribute(Qt::WA_Hover);
    }
    void set_text(const QString& text) {
        if (text == text_) return;
        text_ = text;
        // The width in sizeHint comes from the text, so the layout has to ask for it again. A
        // change from "All (9)" to "All (10)" needs more room.
        updateGeometry();
        update();
    }
    void set_selected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        // A repaint is enough here, as sizeHint does not depend on the selection.
        update();
    }
    const QString& text() const { return text_; }
    bool is_selected() const { return selected_; }

    QSize sizeHint() const override {
        // Measured at weight 500, the one used when selected, even though an unselected chip is
        // drawn at 400. That way selecting a chip does not shift its neighbour.
        const QFontMetrics metrics(ui_font(kTextXs, 500));
        // Half a rem on either side of the text, and 4 pixels of height beyond the font's own.
        return {metrics.horizontalAdvance(text_) + 2 * rem(0.5), metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An unselected chip paints no background and lets the segment behind it show.
        if (selected_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color(ThemeColor::RowHover));
            painter.drawRoundedRect(rect(), 4, 4);
        }
        painter.setFont(ui_font(kTextXs, selected_ ? 500 : 400));
        // Selection is tested first, so a selected chip looks the same with or without the pointer
        // over it.
        painter.setPen(color(selected_ ? ThemeColor::TextPrimary
                                       : underMouse() ? ThemeColor::TextSecondary : ThemeColor::TextMuted));
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool selected_ = false;
};

namespace {

// The round mark of a commit row: a filled accent dot, or a ring for a merge.
class CommitDot : public QWidget {
public:
    explicit CommitDot(QWidget* parent) : QWidget(parent) { setFixedSize(kCommitDotSize, kCommitDotSize); }
    void set_merge(bool merge) {
        // show_commits calls this for each shown row on every render; equal values end here
        // without a repaint.
        if (merge == merge_) return;
        merge_ = merge;
        update();
    }
    bool is_merge() const { return merge_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves a 6 pixel circle in a 7 pixel widget, so that half of the ring's pen
        // width falls outside the outline and still fits.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(merge_ ? QPen(color(ThemeColor::TextMuted), 1) : Qt::NoPen);
        painter.setBrush(merge_ ? Qt::NoBrush : QBrush(color(ThemeColor::Accent)));
        painter.drawEllipse(box);
    }

private:
    bool merge_ = false;
};

// One pooled repository row. The row widget is the parent of the other four, and none of these
// pointers owns anything.
struct RepoRow {
    ClickableRow* row;
    QFrame* bar;
    ElidedLabel* name;
    ElidedLabel* branch;
    PillBadge* badge;
};

struct CommitRow {
    ClickableRow* row;
    CommitDot* dot;
    ElidedLabel* subject;
    ElidedLabel* author;
    QLabel* age;
    QLabel* sha;
    Button* copy;
};

}  // namespace

// Both vectors only grow. An entry's position is also the slot its click handlers captured, so
// entries must not be removed or reordered.
struct GitPanel::Rows {
    QVBoxLayout* repo_layout = nullptr;
    std::vector<RepoRow> repos;
    std::vector<CommitRow> commits;
};

// rows_ has to exist before the body runs, because build_main_page stores the repository list's
// layout in it.
GitPanel::GitPanel(KeltoAppView& view, QWidget* parent) : QWidget(parent), view_(&view), rows_(std::make_unique<Rows>()) {
    setObjectName("git-panel");
    auto* column = column_layout(this, 0);
    pages_ = new QStackedWidget(this);
    // The order fixes the page numbers: show_state selects 0 for the empty page and 1 for the main
    // one.
    pages_->addWidget(build_empty_page());
    pages_->addWidget(build_main_page());
    column->addWidget(pages_);
}

// Rows is complete only in this file, and the unique_ptr needs the full type to delete it.
GitPanel::~GitPanel() = default;

// The message and the button's label stay blank until show_state fills them for an empty state.
QWidget* GitPanel::build_empty_page() {
    auto* page = new QWidget(pages_);
    auto* column = column_layout(page, rem(0.75), QMargins(rem(0.75), rem(0.75), rem(0.75), rem(0.75)));
    empty_message_ = text_label({}, ThemeColor::TextSecondary, 400, page);
    empty_message_->setObjectName("git-empty-message");
    empty_message_->setWordWrap(true);
    column->addWidget(empty_message_);
    empty_refresh_ = kit_button("git-empty-refresh", ButtonStyle::Secondary, ButtonSize::Small, page);
    empty_refresh_->set_icon("icons/refresh-cw.svg");
    on_click(empty_refresh_, view_, [](KeltoAppView& v) { v.refresh_git(); });
    // The alignment keeps the button at its own width instead of stretching it across the page.
    column->addWidget(empty_refresh_, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

// The toolbar and the repository list stay in place at the top; the sections of the active
// repository share one scroll area below them.
QWidget* GitPanel::build_main_page() {
    auto* page = new QWidget(pages_);
    auto* column = column_layout(page, 0);
    column->addWidget(build_toolbar(page));

    auto* list_box = bordered(Qt::BottomEdge, page);
    auto* list_column = column_layout(list_box, 0, QMargins(0, 0, 0, 1));
    // Made without an id, since show_repo_rows sets the object name according to whether the list
    // scrolls.
    repo_list_ = new VerticalScroll({}, list_box);
    // show_repo_rows adds these two quarter-rem margins to the height it computes. Change them in
    // both places, or the last row is cut off or a gap appears.
    repo_list_->content_layout()->setContentsMargins(0, rem(0.25), 0, rem(0.25));
    repo_list_->content_layout()->setSpacing(0);
    rows_->repo_layout = repo_list_->content_layout();
    list_column->addWidget(repo_list_);
    column->addWidget(list_box);

    auto* scroll = new VerticalScroll("git-active-repo-scroll", page);
    auto* content = scroll->content();
    auto* sections = scroll->content_layout();
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(0);
    sections->addWidget(build_commit_box(content));
    sections->addWidget(build_change_lists(content));
    sections->addWidget(build_branches(content));
    sections->addWidget(build_commits(content));
    sections->addStretch(1);
    // The stretch factor gives this area all the height left over by the toolbar and the list.
    column->addWidget(scroll, 1);
    return page;
}

// The chips do not switch themselves when clicked. They tell the view, and the selection changes
// when the next state comes in.
QWidget* GitPanel::build_toolbar(QWidget* parent) {
    auto* bar = bordered(Qt::BottomEdge, parent);
    auto* row = row_layout(bar, 0, QMargins(rem(0.625), rem(0.375), rem(0.625), rem(0.375) + 1));
    auto* segment = new Surface({.background = color(ThemeColor::InputBackground),
                                 .border = color(ThemeColor::Divider),
                                 .border_edges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge,
                                 .radius = 6},
                                bar);
    auto* chips = row_layout(segment, 2, QMargins(3, 3, 3, 3));
    filter_dirty_ = new FilterChip("git-filter-dirty", segment);
    filter_all_ = new FilterChip("git-filter-all", segment);
    // True asks for the changed repositories alone, false for all of them.
    on_click(filter_dirty_, view_, [](KeltoAppView& v) { v.on_repo_filter(true); });
    on_click(filter_all_, view_, [](KeltoAppView& v) { v.on_repo_filter(false); });
    chips->addWidget(filter_dirty_);
    chips->addWidget(filter_all_);
    row->addWidget(segment);
    row->addStretch(1);
    refresh_all_ = kit_button("git-refresh-all", ButtonStyle::Ghost, ButtonSize::ExtraSmall, bar);
    refresh_all_->set_icon("icons/refresh-cw.svg");
    refresh_all_->set_tooltip("Refresh All Repositories");
    on_click(refresh_all_, view_, [](KeltoAppView& v) { v.refresh_git(); });
    row->addWidget(refresh_all_);
    return bar;
}

QWidget* GitPanel::build_commit_box(QWidget* parent) {
    auto* box = bordered(Qt::BottomEdge, parent);
    const int pad = rem(0.625);
    auto* column = column_layout(box, rem(0.5), QMargins(pad, pad, pad, pad + 1));

    auto* header = row_layout(nullptr, rem(0.25));
    repo_name_ = new ElidedLabel({}, color(ThemeColor::TextPrimary), ui_font(kTextXs, 600), box);
    header->addWidget(repo_name_, 1);
    ai_style_ = kit_button("git-ai-style", ButtonStyle::Ghost, ButtonSize::ExtraSmall, box);
    ai_style_->set_tooltip("Cycle Commit Style");
    ai_lang_ = kit_button("git-ai-lang", ButtonStyle::Ghost, ButtonSize::ExtraSmall, box);
    ai_lang_->set_tooltip("Toggle Commit Language (EN/VI)");
    on_click(ai_style_, view_, [](KeltoAppView& v) { v.on_commit_style(); });
    on_click(ai_lang_, view_, [](KeltoAppView& v) { v.on_commit_language(); });
    header->addWidget(ai_style_);
    header->addWidget(ai_lang_);
    column->addLayout(header);

    // The view owns the commit box's input; the panel only shows it.
    if (view_) {
        view_->commit_input->setParent(box);
        // Needed after setParent, which leaves a widget hidden.
        view_->commit_input->show();
        column->addWidget(view_->commit_input);
    }

    ai_status_ = new ElidedLabel({}, color(ThemeColor::Accent), ui_font(kTextXs), box);
    ai_status_->setObjectName("git-ai-status");
    column->addWidget(ai_status_);

    // In a narrow side panel the last button goes to a second line instead of widening the section.
    auto* button_row = new QWidget(box);
    auto* buttons = new FlowLayout(rem(0.375), button_row);
    // This button gets no label here because show_active_section switches it between two texts.
    ai_gen_ = kit_button("git-ai-gen", ButtonStyle::Secondary, ButtonSize::Small, box);
    ai_gen_->set_icon("icons/sparkles.svg");
    ai_gen_->set_tooltip("Generate Commit Message (Ctrl+Alt+G)");
    commit_btn_ = kit_button("git-commit-btn", ButtonStyle::Primary, ButtonSize::Small, box);
    commit_btn_->set_icon("icons/check.svg");
    commit_btn_->set_label("Commit");
    commit_push_btn_ = kit_button("git-commit-push-btn", ButtonStyle::Secondary, ButtonSize::Small, box);
    commit_push_btn_->set_icon("icons/upload.svg");
    commit_push_btn_->set_label("Commit & Push");
    on_click(ai_gen_, view_, [](KeltoAppView& v) { v.generate_ai_commit(); });
    // The argument says whether to push after committing; the two buttons differ in nothing else
    // they ask for.
    on_click(commit_btn_, view_, [](KeltoAppView& v) { v.commit_active_repo(false); });
    on_click(commit_push_btn_, view_, [](KeltoAppView& v) { v.commit_active_repo(true); });
    for (auto* button : {ai_gen_, commit_btn_, commit_push_btn_}) buttons->addWidget(button);
    column->addWidget(button_row);
    return box;
}

QWidget* GitPanel::build_change_lists(QWidget* parent) {
    auto* box = new QWidget(parent);
    const int pad = rem(0.625);
    auto* column = column_layout(box, rem(0.75), QMargins(pad, pad, pad, pad));
    // Kept as a member because the staged section can be hidden as a whole; the unstaged one
    // stays, showing "Clean" when it has no rows.
    staged_section_ = build_change_section(true, box);
    column->addWidget(staged_section_);
    column->addWidget(build_change_section(false, box));
    return box;
}

// Builds either section; the flag picks the ids, texts and icons, and is captured by the handlers
// so that they act on the right side.
QWidget* GitPanel::build_change_section(bool staged, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = column_layout(section, rem(0.25));
    auto* header = row_layout(nullptr, rem(0.25));
    auto* title = text_label({}, ThemeColor::TextMuted, 600, section);
    title->setObjectName(staged ? "git-staged-title" : "git-unstaged-title");
    header->addWidget(title);
    header->addStretch(1);
    auto* all = kit_button(staged ? "git-unstage-all" : "git-stage-all", ButtonStyle::Ghost, ButtonSize::ExtraSmall, section);
    all->set_icon(staged ? "icons/minus.svg" : "icons/plus.svg");
    all->set_label(staged ? "Unstage All" : "Stage All");
    // The path is read on the click, so the button works on the repository of the latest state
    // rather than the one present when it was built.
    on_click(all, view_, [this, staged](KeltoAppView& v) { v.on_stage_all(state_.repo_path, staged); });
    header->addWidget(all);
    column->addLayout(header);

    auto* clean = text_label("Clean", ThemeColor::TextMuted, 400, section);
    clean->setContentsMargins(rem(0.25), 0, rem(0.25), 0);
    column->addWidget(clean);

    // Picks the list for this side once, as a function of the state, so the handlers always look
    // in the current state_. The unary plus turns each captureless lambda into a plain function
    // pointer; two lambdas have different types and could not otherwise share the conditional. The
    // staged variant dereferences the optional, which must therefore hold a value when a staged
    // row is clicked.
    const ChangeListState& (*list_of)(const GitPanelState&) =
        staged ? +[](const GitPanelState& s) -> const ChangeListState& { return *s.staged; }
               : +[](const GitPanelState& s) -> const ChangeListState& { return s.unstaged; };
    auto* list = new ChangeList(
        staged,
        {.row =
             [this, staged, list_of](int row) {
                 // The row number counts in the same vector that show_change_section passed to
                 // set_entries, so the two have to match. A number outside it makes at() throw.
                 const auto& entry = list_of(state_).rows.at(static_cast<std::size_t>(row));
                 if (view_) view_->on_change_row(state_.repo_path, entry.path, staged, entry.kind == ChangeKind::Untracked);
             },
         .button =
             [this, staged, list_of](int row, ChangeButton button) {
                 const auto& entry = list_of(state_).rows.at(static_cast<std::size_t>(row));
                 if (!view_) return;
                 // Copies: the handler may start a rescan that replaces the state.
                 const auto repo = state_.repo_path;
                 // entry is a reference into state_, so nothing may read it once the view has been
                 // called.
                 const auto path = entry.path;
                 const bool untracked = entry.kind == ChangeKind::Untracked;
                 switch (button) {
                     case ChangeButton::Open: view_->on_change_open(repo, path); break;
                     case ChangeButton::Discard: view_->on_change_discard(repo, path, untracked); break;
                     // Stage serves both directions: the flag is true when the entry is already
                     // staged.
                     case ChangeButton::Stage: view_->on_change_stage(repo, path, staged); break;
                 }
             }},
        section);
    // Below, the widgets are stored in the members of their side. show_change_section picks them
    // again with the same test on staged.
    column->addWidget(list);

    (staged ? staged_title_ : unstaged_title_) = title;
    (staged ? unstage_all_ : stage_all_) = all;
    (staged ? staged_clean_ : unstaged_clean_) = clean;
    (staged ? staged_list_ : unstaged_list_) = list;
    return section;
}

// The branch header with its remote buttons stays visible; the chips and the input for a new
// branch sit in branch_body_, which show_branches opens and closes.
QWidget* GitPanel::build_branches(QWidget* parent) {
    auto* box = bordered(Qt::TopEdge, parent);
    const int pad_x = rem(0.625), pad_y = rem(0.5);
    auto* column = column_layout(box, rem(0.5), QMargins(pad_x, pad_y + 1, pad_x, pad_y));

    auto* header = row_layout(nullptr, rem(0.25));
    auto* toggle = new ClickableRow("git-toggle-branches", std::nullopt, {.radius = 5}, box);
    toggle->setMinimumWidth(0);
    auto* toggle_row = row_layout(toggle, rem(0.375), QMargins(rem(0.375), rem(0.25), rem(0.375), rem(0.25)));
    toggle_row->addWidget(new IconView("icons/git-branch.svg", 13, color(ThemeColor::Accent), toggle));
    branch_name_ = new ElidedLabel({}, color(ThemeColor::TextPrimary), ui_font(kTextXs, 500), toggle);
    branch_name_->setObjectName("git-branch-name");
    toggle_row->addWidget(branch_name_);
    branch_chevron_ = new IconView("icons/chevron-right.svg", 12, color(ThemeColor::TextMuted), toggle);
    toggle_row->addWidget(branch_chevron_);
    on_row_click(toggle, view_, [](KeltoAppView& v) { v.on_toggle_branches(); });
    header->addWidget(toggle);
    header->addStretch(1);

    // Pull and push get their label, tooltip and style from the state in show_branches. Fetch
    // keeps the fixed look it is given here.
    pull_ = kit_button("git-pull", ButtonStyle::Ghost, ButtonSize::ExtraSmall, box);
    pull_->set_icon("icons/arrow-down.svg");
    push_ = kit_button("git-push", ButtonStyle::Ghost, ButtonSize::ExtraSmall, box);
    push_->set_icon("icons/arrow-up.svg");
    fetch_ = kit_button("git-fetch", ButtonStyle::Ghost, ButtonSize::ExtraSmall, box);
    fetch_->set_icon("icons/cloud-download.svg");
    fetch_->set_tooltip("Fetch --all");
    on_click(pull_, view_, [](KeltoAppView& v) { v.git_pull(); });
    on_click(push_, view_, [](KeltoAppView& v) { v.git_push(); });
    on_click(fetch_, view_, [](KeltoAppView& v) { v.git_fetch(); });
    for (auto* button : {pull_, push_, fetch_}) header->addWidget(button);
    column->addLayout(header);

    branch_body_ = new QWidget(box);
    auto* body = column_layout(branch_body_, rem(0.375), QMargins(0, rem(0.25), 0, 0));
    chip_box_ = new QWidget(branch_body_);
    auto* flow = new FlowLayout(rem(0.25), chip_box_);
    // All chips are made up front, as their number is limited. show_branches fills as many as
    // there are branches and hides the rest; branches beyond kMaxBranchChips get no chip.
    for (std::size_t i = 0; i < kMaxBranchChips; ++i) {
        auto* chip = kit_button("br-chip", ButtonStyle::Secondary, ButtonSize::ExtraSmall, chip_box_);
        set_element_id(*chip, "br-chip", static_cast<int>(i));
        on_click(chip, view_, [this, i](KeltoAppView& v) {
            // Guards against a chip whose branch is gone from the newer state.
            if (i < state_.branches.size()) v.on_branch_chip(state_.repo_path, state_.branches[i].name);
        });
        flow->addWidget(chip);
        // Chip i must stay at position i, since the handler above and show_branches both use that
        // number for the branch.
        chips_.push_back(chip);
    }
    body->addWidget(chip_box_);
    auto* create_row = row_layout(nullptr, rem(0.375));
    if (view_) {
        // The branch name is typed into the view's own input, which is why create_branch takes no
        // argument.
        view_->branch_input->setParent(branch_body_);
        view_->branch_input->set_input_size(InputSize::ExtraSmall);
        view_->branch_input->show();
        create_row->addWidget(view_->branch_input, 1);
    }
    auto* create = kit_button("git-new-branch", ButtonStyle::Secondary, ButtonSize::ExtraSmall, branch_body_);
    create->set_icon("icons/git-branch-plus.svg");
    create->set_label("Create");
    on_click(create, view_, [](KeltoAppView& v) { v.create_branch(); });
    create_row->addWidget(create);
    body->addLayout(create_row);
    column->addWidget(branch_body_);
    return box;
}

// Builds the title and an empty box for the rows; show_commits adds the rows themselves when a
// state first needs them.
QWidget* GitPanel::build_commits(QWidget* parent) {
    auto* box = bordered(Qt::TopEdge, parent);
    const int pad_x = rem(0.625), pad_y = rem(0.5);
    auto* column = column_layout(box, rem(0.25), QMargins(pad_x, pad_y + 1, pad_x, pad_y));
    auto* toggle = new ClickableRow("git-toggle-commits", std::nullopt, {}, box);
    // The whole title line can be clicked, but it does not light up under the pointer.
    toggle->set_hover_background(Qt::transparent);
    auto* toggle_row = row_layout(toggle, 0);
    commits_title_ = text_label({}, ThemeColor::TextMuted, 600, toggle);
    commits_title_->setObjectName("git-commits-title");
    toggle_row->addWidget(commits_title_);
    toggle_row->addStretch(1);
    commits_chevron_ = new IconView("icons/chevron-right.svg", 13, color(ThemeColor::TextMuted), toggle);
    toggle_row->addWidget(commits_chevron_);
    on_row_click(toggle, view_, [](KeltoAppView& v) { v.on_toggle_commits(); });
    column->addWidget(toggle);

    commit_rows_box_ = new QWidget(box);
    commit_rows_layout_ = column_layout(commit_rows_box_, rem(0.25));
    column->addWidget(commit_rows_box_);
    return box;
}

void GitPanel::show_state(GitPanelState state) {
    // Replaced before any widget is touched, because every show_ method reads state_ and the
    // argument is empty after the move.
    state_ = std::move(state);
    pages_->setCurrentIndex(state_.empty ? 0 : 1);
    if (state_.empty) {
        empty_message_->setText(state_.empty_message);
        empty_refresh_->set_label(state_.busy ? "Scanning..." : "Scan Repositories");
        empty_refresh_->set_loading(state_.busy);
        // The main page keeps its old contents while it is hidden, and is refilled in full by the
        // next state that is not empty.
        return;
    }
    filter_dirty_->set_text(QStringLiteral("Dirty (%1)").arg(state_.dirty_count));
    filter_all_->set_text(QStringLiteral("All (%1)").arg(state_.repo_count));
    // One flag drives both chips, so exactly one of them is selected.
    filter_dirty_->set_selected(state_.filter_on);
    filter_all_->set_selected(!state_.filter_on);
    refresh_all_->set_loading(state_.busy);
    show_repo_rows();
    show_active_section();
}

// Works in three steps: add rows until the pool is large enough, fill or hide each pooled row,
// then set the list's height from the number shown.
void GitPanel::show_repo_rows() {
    auto& pool = rows_->repos;
    while (pool.size() < state_.repo_rows.size()) {
        // The position the row is about to take in the pool. The handlers keep it and look up the
        // repository on each click, so a row can show another repository after the next render.
        const std::size_t slot = pool.size();
        auto* row = new ClickableRow("git-repo-item", std::nullopt, {}, repo_list_->content());
        row->setFixedHeight(kRepoRowHeight);
        auto* layout = row_layout(row, rem(0.5), QMargins(rem(0.75), 0, rem(0.75), 0));
        // Not added to the layout, so it takes no space from the texts; its place is set by hand
        // further down.
        auto* bar = new QFrame(row);
        bar->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color(ThemeColor::Accent).name()));
        auto* texts = row_layout(nullptr, rem(0.375));
        auto* name = new ElidedLabel({}, color(ThemeColor::TextSecondary), ui_font(kTextXs), row);
        auto* branch = new ElidedLabel({}, color(ThemeColor::TextMuted), ui_font(kTextXs), row);
        texts->addWidget(name);
        texts->addWidget(branch, 1);
        layout->addLayout(texts, 1);
        auto* badge = new PillBadge({}, {.background = color(ThemeColor::CardBackground),
                                          .foreground = color(ThemeColor::Amber),
                                          .font_px = kTextXs,
                                          .weight = 600,
                                          .padding_x = rem(0.375),
                                          .height = 18},
                                    row);
        layout->addWidget(badge);
        QObject::connect(row, &ClickableRow::clicked, [this, slot] {
            // Passes on the index stored in the row's state, not the slot, which is merely the
            // position among the rows shown.
            if (view_ && slot < state_.repo_rows.size()) view_->on_select_repo(state_.repo_rows[slot].index);
        });
        QObject::connect(row, &ClickableRow::right_pressed, [this, slot](QPointF window_pos) {
            if (view_ && slot < state_.repo_rows.size())
                view_->open_repo_context_menu(state_.repo_rows[slot].path, window_pos);
        });
        rows_->repo_layout->addWidget(row);
        pool.push_back({row, bar, name, branch, badge});
    }
    // Runs over the pool rather than the state, so rows left from a longer list are hidden. With
    // eight pooled rows and three repositories, rows 3 to 7 disappear.
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const bool shown = i < state_.repo_rows.size();
        pool[i].row->setVisible(shown);
        if (!shown) continue;
        const RepoRowState& s = state_.repo_rows[i];
        const RepoRow& r = pool[i];
        // The id follows the repository's index and must be set again each time, as the same
        // widget may now stand for another repository.
        set_element_id(*r.row, "git-repo-item", static_cast<int>(s.index));
        // Both looks are set explicitly because a reused row may have been the active one before.
        r.row->set_surface_style({.background = color(s.active ? ThemeColor::RowHover : ThemeColor::SidePanelBackground)});
        r.bar->setVisible(s.active);
        // A strip 2 pixels wide at the left edge, starting 4 down and 28 - 8 = 20 high, which
        // leaves 4 pixels below it as well.
        r.bar->setGeometry(0, 4, 2, kRepoRowHeight - 8);
        r.name->set_text(s.name);
        r.name->set_font(ui_font(kTextXs, s.active ? 600 : 400));
        r.name->set_color(color(s.active ? ThemeColor::TextPrimary : ThemeColor::TextSecondary));
        r.branch->set_text(s.branch_line);
        r.badge->setVisible(s.change_count != 0);
        r.badge->set_text(QString::number(s.change_count));
    }
    // Counts the rows of this state, not the pool, which may hold hidden ones.
    const bool scrolls = state_.repo_rows.size() >= kRepoRowsBeforeScroll;
    repo_list_->setObjectName(scrolls ? "git-repo-list" : "");
    // Below the limit the list is as tall as its content: three rows take 3 * 28 = 84 pixels plus
    // the two margins. With no rows only the margins remain.
    repo_list_->setFixedHeight(scrolls ? kRepoListFixedHeight
                                       : static_cast<int>(state_.repo_rows.size()) * kRepoRowHeight + 2 * rem(0.25));
}

// Redraws everything below the repository list. It relies on show_state having stored the state
// and returned early for an empty one.
void GitPanel::show_active_section() {
    repo_name_->set_text(state_.repo_name);
    ai_style_->set_label(state_.style_label);
    ai_lang_->set_label(state_.language_label);
    ai_status_->setVisible(state_.ai_generating);
    ai_status_->set_text(state_.ai_status);
    ai_gen_->set_label(state_.ai_generating ? "Generating..." : "AI Commit");
    ai_gen_->set_loading(state_.ai_generating);
    // Everything that commits, pulls, pushes or fetches is blocked while busy. Generating a
    // message is not, as it has its own flag.
    for (auto* button : {commit_btn_, commit_push_btn_, pull_, push_, fetch_}) button->set_disabled(state_.busy);
    show_change_section(true);
    show_change_section(false);
    show_branches();
    show_commits();
}

void GitPanel::show_change_section(bool staged) {
    if (staged) {
        staged_section_->setVisible(state_.staged.has_value());
        // Must come before the reference below, which dereferences the optional. The hidden
        // section keeps its old rows until a staged list returns.
        if (!state_.staged) return;
    }
    const ChangeListState& list = staged ? *state_.staged : state_.unstaged;
    (staged ? staged_title_ : unstaged_title_)->setText(QStringLiteral("%1 (%2)").arg(list.title).arg(list.rows.size()));
    (staged ? unstage_all_ : stage_all_)->setVisible(!list.rows.empty());
    (staged ? staged_clean_ : unstaged_clean_)->setVisible(list.rows.empty());
    ChangeList* widget = staged ? staged_list_ : unstaged_list_;
    // The list and the "Clean" label take turns: with no rows the label shows, and both the list
    // and its button for all entries are hidden.
    widget->setVisible(!list.rows.empty());
    widget->set_entries(list.rows);
}

void GitPanel::show_branches() {
    branch_name_->set_text(state_.branch);
    branch_chevron_->set_icon(state_.branches_expanded ? "icons/chevron-down.svg" : "icons/chevron-right.svg");
    // Pull and push share this look; emphasis changes the button's style, and the state supplies
    // the words.
    auto show_remote = [](Button* button, const RemoteButtonLook& look) {
        button->set_style(look.emphasized ? ButtonStyle::Secondary : ButtonStyle::Ghost);
        button->set_label(qt(look.label));
        button->set_tooltip(qt(look.tooltip));
    };
    show_remote(pull_, state_.pull);
    show_remote(push_, state_.push);
    branch_body_->setVisible(state_.branches_expanded);
    // Covers every chip, so that those without a branch are hidden and not left with a former
    // name.
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const bool shown = i < state_.branches.size();
        chips_[i]->setVisible(shown);
        if (!shown) continue;
        chips_[i]->set_label(qt(state_.branches[i].name));
        // Set on each render, since the current branch can move from one chip to another.
        chips_[i]->set_style(state_.branches[i].is_current ? ButtonStyle::Primary : ButtonStyle::Secondary);
    }
}

// Follows the same pattern as show_repo_rows: grow the pool, then fill the rows in use and hide
// the others. Closing the list hides the box around the rows and leaves the pool alone.
void GitPanel::show_commits() {
    // The total is a field of its own, so the title does not depend on how many commits the state
    // carries.
    commits_title_->setText(QStringLiteral("RECENT COMMITS (%1)").arg(state_.commit_count));
    commits_chevron_->set_icon(state_.commits_expanded ? "icons/chevron-down.svg" : "icons/chevron-right.svg");
    commit_rows_box_->setVisible(state_.commits_expanded);
    auto& pool = rows_->commits;
    while (pool.size() < state_.commits.size()) {
        // Taken before the push_back at the end of the loop body, so it equals the new row's
        // index.
        const std::size_t slot = pool.size();
        auto* row = new ClickableRow("git-commit-row", static_cast<int>(slot), {.radius = 5}, commit_rows_box_);
        auto* layout = row_layout(row, rem(0.5), QMargins(rem(0.375), rem(0.375), rem(0.375), rem(0.375)));
        layout->setAlignment(Qt::AlignTop);
        auto* dot_box = new QWidget(row);
        // Five pixels above the dot bring it down beside the subject rather than against the row's
        // top edge.
        auto* dot_column = column_layout(dot_box, 0, QMargins(0, 5, 0, 0));
        auto* dot = new CommitDot(dot_box);
        dot_column->addWidget(dot);
        dot_column->addStretch(1);
        layout->addWidget(dot_box);

        auto* texts = column_layout(nullptr, 2);
        auto* subject = new ElidedLabel({}, color(ThemeColor::TextPrimary), ui_font(kTextXs, 500), row);
        texts->addWidget(subject);
        auto* detail = row_layout(nullptr, rem(0.25));
        const QFont small = ui_font(11);
        auto* author = new ElidedLabel({}, color(ThemeColor::TextMuted), small, row);
        auto* age = new QLabel(row);
        auto* separator = new QLabel(QStringLiteral("\u00b7"), row);
        auto* sha = new QLabel(row);
        for (auto* label : {age, separator, sha}) {
            label->setFont(small);
            label->setStyleSheet(style_color(ThemeColor::TextMuted));
        }
        // Overrides the small font that the loop has just given the hash along with the other two
        // labels.
        sha->setFont(code_font(11));
        detail->addWidget(author);
        detail->addWidget(age);
        detail->addWidget(separator);
        detail->addWidget(sha);
        detail->addStretch(1);
        texts->addLayout(detail);
        layout->addLayout(texts, 1);

        auto* copy = kit_button("git-copy-sha", ButtonStyle::Ghost, ButtonSize::ExtraSmall, row);
        set_element_id(*copy, "git-copy-sha", static_cast<int>(slot));
        copy->set_icon("icons/copy.svg");
        copy->set_tooltip("Copy Commit Hash");
        layout->addWidget(copy);

        on_row_click(row, view_, [this, slot](KeltoAppView& v) {
            // The repository path and the commit come from the same state, so they belong
            // together. A slot past the end is ignored.
            if (slot < state_.commits.size()) v.on_commit_row(state_.repo_path, state_.commits[slot].commit);
        });
        on_click(copy, view_, [this, slot](KeltoAppView& v) {
            if (slot < state_.commits.size()) v.on_commit_row_copy(state_.commits[slot].commit.short_sha);
        });
        commit_rows_layout_->addWidget(row);
        // The order must follow CommitRow's fields; age and sha have the same type, so swapping
        // them would still compile.
        pool.push_back({row, dot, subject, author, age, sha, copy});
    }
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const bool shown = i < state_.commits.size();
        pool[i].row->setVisible(shown);
        if (!shown) continue;
        const CommitRowState& s = state_.commits[i];
        const CommitRow& r = pool[i];
        r.dot->set_merge(s.commit.is_merge);
        r.subject->set_text(qt(s.commit.subject));
        // A merge is set apart three times over, by a ring, a lighter weight and a dimmer colour.
        // Ordinary commits set the opposite values because the row may have shown a merge before.
        r.subject->set_font(ui_font(kTextXs, s.commit.is_merge ? 400 : 500));
        r.subject->set_color(color(s.commit.is_merge ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
        r.author->set_text(qt(s.commit.author));
        // Hiding the label also hides the dot in its text; the fixed separator alone then stands
        // between author and hash.
        r.age->setVisible(!s.age.isEmpty());
        r.age->setText(QStringLiteral("\u00b7 %1").arg(s.age));
        r.sha->setText(qt(s.commit.short_sha));
    }
}

}  // namespace kelto
