/*
 * Shows recent commits under a clickable title, reusing row widgets from one render to the next.
 * show_state stores the new state, sets the title and chevron, then has rows added where needed
 * and filled from the commits. Each row remembers only its slot number, so a click looks up the
 * commit that slot holds at that moment. Expanding is not done here: the toggle calls the view,
 * and the rows appear when a state with expanded set arrives.
 */
#include "kelto-ui/scm/git_history.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/scm/git_section_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kCommitDotSize = 7;

// The round mark of a commit row: a filled accent dot, or a ring for a merge.
class CommitDot : public QWidget {
public:
    explicit CommitDot(QWidget* parent) : QWidget(parent) { setFixedSize(kCommitDotSize, kCommitDotSize); }
    void set_merge(bool merge) {
        // Rows are refilled on each render, so an unchanged mark returns early and asks for no
        // repaint.
        if (merge == merge_) return;
        merge_ = merge;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel off each side turns the 7 by 7 widget into a 6 by 6 ellipse. A ring's 1
        // pixel pen is centred on that outline and so just reaches the widget's edges without
        // being cut.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(merge_ ? QPen(theme_color(ThemeColor::TextMuted), 1) : Qt::NoPen);
        painter.setBrush(merge_ ? Qt::NoBrush : QBrush(theme_color(ThemeColor::Accent)));
        painter.drawEllipse(box);
    }

private:
    bool merge_ = false;
};

}  // namespace

// The widgets belong to their Qt parents; these are plain pointers for refilling a row.
struct GitHistory::CommitRow {
    ClickableRow* row;
    CommitDot* dot;
    ElidedLabel* subject;
    ElidedLabel* author;
    QLabel* age;
    QLabel* sha;
};

// The view is kept as a member because add_row connects new rows long after construction.
GitHistory::GitHistory(KeltoAppView& view, QWidget* parent) : Surface(divider_edges(Qt::TopEdge), parent), view_(view) {
    const int pad_x = rem(0.625), pad_y = rem(0.5);
    auto* column = column_layout(this, rem(0.25), QMargins(pad_x, pad_y + 1, pad_x, pad_y));
    auto* toggle = new ClickableRow("git-toggle-commits", std::nullopt, {}, this);
    toggle->set_hover_background(Qt::transparent);
    auto* toggle_row = row_layout(toggle, 0);
    title_ = text_label({}, ThemeColor::TextMuted, 600, toggle);
    title_->setObjectName("git-commits-title");
    toggle_row->addWidget(title_);
    toggle_row->addStretch(1);
    chevron_ = new IconView("icons/chevron-right.svg", 13, theme_color(ThemeColor::TextMuted), toggle);
    toggle_row->addWidget(chevron_);
    QObject::connect(toggle, &ClickableRow::clicked, weak_listener(view, &KeltoAppView::on_toggle_commits));
    column->addWidget(toggle);

    rows_box_ = new QWidget(this);
    rows_layout_ = column_layout(rows_box_, rem(0.25));
    column->addWidget(rows_box_);
}

// Defined here, where CommitRow is complete, because destroying the vector of rows needs the full
// type.
GitHistory::~GitHistory() = default;

void GitHistory::add_row() {
    // The new row goes to the end of rows_, so the present size is its index. Both listeners below
    // capture this number by value.
    const std::size_t slot = rows_.size();
    auto* row = new ClickableRow("git-commit-row", static_cast<int>(slot), {.radius = 5}, rows_box_);
    auto* layout = row_layout(row, rem(0.5), QMargins(rem(0.375), rem(0.375), rem(0.375), rem(0.375)));
    layout->setAlignment(Qt::AlignTop);
    auto* dot_box = new QWidget(row);
    // The top margin lowers the dot towards the subject line, and the stretch below keeps it there
    // however tall the texts grow.
    auto* dot_column = column_layout(dot_box, 0, QMargins(0, 5, 0, 0));
    auto* dot = new CommitDot(dot_box);
    dot_column->addWidget(dot);
    dot_column->addStretch(1);
    layout->addWidget(dot_box);

    auto* texts = column_layout(nullptr, 2);
    auto* subject = new ElidedLabel({}, theme_color(ThemeColor::TextPrimary), ui_font(kTextXs, 500), row);
    texts->addWidget(subject);
    auto* detail = row_layout(nullptr, rem(0.25));
    const QFont small = ui_font(11);
    auto* author = new ElidedLabel({}, theme_color(ThemeColor::TextMuted), small, row);
    auto* age = new QLabel(row);
    auto* separator = new QLabel(QStringLiteral("\u00b7"), row);
    auto* sha = new QLabel(row);
    for (auto* label : {age, separator, sha}) {
        label->setFont(small);
        set_text_color(*label, theme_color(ThemeColor::TextMuted));
    }
    // Must come after the loop, which gives all three labels the small interface font.
    sha->setFont(code_font(11));
    detail->addWidget(author);
    detail->addWidget(age);
    detail->addWidget(separator);
    detail->addWidget(sha);
    detail->addStretch(1);
    texts->addLayout(detail);
    layout->addLayout(texts, 1);

    auto* copy = make_button("git-copy-sha",
                             {.icon = "icons/copy.svg",
                              .style = ButtonStyle::Ghost,
                              .size = ButtonSize::ExtraSmall,
                              .tooltip = "Copy Commit Hash",
                              .on_click = weak_listener(view_,
                                                        [this, slot](KeltoAppView& v) {
                                                            // The slot can lie past the end when a later state
                                                            // has fewer commits than there are rows; such a
                                                            // click does nothing.
                                                            if (slot < drawn_.commits.size())
                                                                v.on_commit_row_copy(drawn_.commits[slot].commit.short_sha);
                                                        })},
                             row);
    set_element_id(*copy, "git-copy-sha", static_cast<int>(slot));
    layout->addWidget(copy);

    QObject::connect(row, &ClickableRow::clicked, weak_listener(view_, [this, slot](KeltoAppView& v) {
                         if (slot < drawn_.commits.size()) v.on_commit_row(drawn_.repo_path, drawn_.commits[slot].commit);
                     }));
    rows_layout_->addWidget(row);
    // Keep this in the order of CommitRow's fields, and keep it to one row per call, or the
    // captured slot no longer matches.
    rows_.push_back({row, dot, subject, author, age, sha});
}

void GitHistory::show_state(HistoryState state) {
    // Stored first because the fill callback and later clicks read drawn_, not the argument.
    drawn_ = std::move(state);
    // The number comes from commit_count rather than the rows, so it is right even when commits is
    // empty while the list is closed.
    title_->setText(QStringLiteral("RECENT COMMITS (%1)").arg(drawn_.commit_count));
    chevron_->set_icon(drawn_.expanded ? "icons/chevron-down.svg" : "icons/chevron-right.svg");
    rows_box_->setVisible(drawn_.expanded);
    show_pooled_rows(rows_, drawn_.commits.size(), [this] { add_row(); }, [this](const CommitRow& r, std::size_t i) {
        const CommitRowState& s = drawn_.commits[i];
        r.dot->set_merge(s.commit.is_merge);
        r.subject->set_text(to_qstring(s.commit.subject));
        r.subject->set_font(ui_font(kTextXs, s.commit.is_merge ? 400 : 500));
        r.subject->set_color(theme_color(s.commit.is_merge ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
        r.author->set_text(to_qstring(s.commit.author));
        r.age->setVisible(!s.age.isEmpty());
        // The age brings its own leading dot, while the separator before the hash stays visible.
        // With an age of "2h" the line reads author · 2h · hash, and without one author · hash.
        r.age->setText(QStringLiteral("\u00b7 %1").arg(s.age));
        r.sha->setText(to_qstring(s.commit.short_sha));
    });
}

}  // namespace kelto
