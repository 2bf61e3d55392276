/*
 * Shows the repositories as a list of rows under a toolbar with a Dirty/All filter and a refresh
 * button. The constructor builds the toolbar and an empty scroll area; `show_state` then stores
 * the new state in `drawn_` and fills a pool of row widgets from it, using `add_row` to grow the
 * pool. Row listeners remember only their slot and look up the repository in `drawn_` when they
 * fire, so a widget can stand for different repositories over time. Clicks go to the view, and
 * their effect appears here with the next state.
 */
#include "kelto-ui/scm/git_repo_list.hpp"

#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/pill_badge.hpp"
#include "kelto-kit/vertical_scroll.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/scm/git_section_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kRepoRowHeight = 28;
constexpr int kRepoListFixedHeight = 164;
// Scrolling starts at this count, not above it. Six rows need 6 * 28 = 168 px before padding,
// already more than the fixed 164 px, while five need 140 px.
constexpr std::size_t kRepoRowsBeforeScroll = 6;

}  // namespace

// One segment of the repository filter: selected, or muted text that brightens under the pointer.
class FilterChip : public QAbstractButton {
public:
    FilterChip(const QString& id, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(id);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the chip when the pointer enters or leaves, which `paintEvent` relies
        // on because it picks the text colour from `underMouse()`.
        setAttribute(Qt::WA_Hover);
    }
    void set_text(const QString& text) {
        // State arrives on every frame, so unchanged text returns early and causes no new layout
        // or repaint.
        if (text == text_) return;
        text_ = text;
        // The size hint depends on the text, so the parent layout has to be told. `set_selected`
        // needs only a repaint, since selection does not affect the hint.
        updateGeometry();
        update();
    }
    void set_selected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        update();
    }

    QSize sizeHint() const override {
        // Measured at weight 500 even when the chip is drawn at 400, so the chips do not change
        // width or shift when the selection moves.
        const QFontMetrics metrics(ui_font(kTextXs, 500));
        return {metrics.horizontalAdvance(text_) + 2 * rem(0.5), metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme_color(ThemeColor::RowHover));
            painter.drawRoundedRect(rect(), 4, 4);
        }
        painter.setFont(ui_font(kTextXs, selected_ ? 500 : 400));
        painter.setPen(theme_color(selected_ ? ThemeColor::TextPrimary
                                             : underMouse() ? ThemeColor::TextSecondary : ThemeColor::TextMuted));
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool selected_ = false;
};

// Plain pointers to one pooled row's widgets. The struct owns none of them: the row belongs to the
// scroll content, and the other four are children of the row.
struct GitRepoList::RepoRow {
    ClickableRow* row;
    QFrame* bar;
    ElidedLabel* name;
    ElidedLabel* branch;
    PillBadge* badge;
};

GitRepoList::GitRepoList(KeltoAppView& view, QWidget* parent) : QWidget(parent), view_(view) {
    auto* column = column_layout(this, 0);
    column->addWidget(build_toolbar());

    auto* list_box = new Surface(divider_edges(Qt::BottomEdge), this);
    // The 1 px bottom margin keeps the scroll area off the edge where the surface draws its
    // divider.
    auto* list_column = column_layout(list_box, 0, QMargins(0, 0, 0, 1));
    list_ = new VerticalScroll({}, list_box);
    list_->content_layout()->setContentsMargins(0, rem(0.25), 0, rem(0.25));
    list_->content_layout()->setSpacing(0);
    list_column->addWidget(list_);
    column->addWidget(list_box);
}

// Defined here, where `RepoRow` is a complete type, because destroying `rows_` needs the full
// definition.
GitRepoList::~GitRepoList() = default;

QWidget* GitRepoList::build_toolbar() {
    auto* bar = new Surface(divider_edges(Qt::BottomEdge), this);
    auto* row = row_layout(bar, 0, QMargins(rem(0.625), rem(0.375), rem(0.625), rem(0.375) + 1));
    auto* segment = new Surface({.background = theme_color(ThemeColor::InputBackground),
                                 .border = theme_color(ThemeColor::Divider),
                                 .border_edges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge,
                                 .radius = 6},
                                bar);
    auto* chips = row_layout(segment, 2, QMargins(3, 3, 3, 3));
    filter_dirty_ = new FilterChip("git-filter-dirty", segment);
    filter_all_ = new FilterChip("git-filter-all", segment);
    // The chips do not select themselves. They report the choice to the view, and `show_state`
    // later sets both from `filter_on`, so exactly one is selected.
    on_click(filter_dirty_, view_, [](KeltoAppView& v) { v.on_repo_filter(true); });
    on_click(filter_all_, view_, [](KeltoAppView& v) { v.on_repo_filter(false); });
    chips->addWidget(filter_dirty_);
    chips->addWidget(filter_all_);
    row->addWidget(segment);
    row->addStretch(1);
    refresh_all_ = make_button("git-refresh-all",
                               {.icon = "icons/refresh-cw.svg",
                                .style = ButtonStyle::Ghost,
                                .size = ButtonSize::ExtraSmall,
                                .tooltip = "Refresh All Repositories",
                                .on_click = weak_listener(view_, &KeltoAppView::refresh_git)},
                               bar);
    row->addWidget(refresh_all_);
    return bar;
}

void GitRepoList::add_row() {
    // Taken before the row is appended, so it equals the row's final index in `rows_` and stays
    // valid as the pool grows.
    const std::size_t slot = rows_.size();
    auto* row = new ClickableRow("git-repo-item", std::nullopt, {}, list_->content());
    row->setFixedHeight(kRepoRowHeight);
    auto* layout = row_layout(row, rem(0.5), QMargins(rem(0.75), 0, rem(0.75), 0));
    // Left out of the layout on purpose: `show_state` positions it by hand, so it takes no space
    // from the texts and they do not move when it appears.
    auto* bar = new QFrame(row);
    bar->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme_color(ThemeColor::Accent).name()));
    // Created without a parent because `addLayout` below takes it over.
    auto* texts = row_layout(nullptr, rem(0.375));
    auto* name = new ElidedLabel({}, theme_color(ThemeColor::TextSecondary), ui_font(kTextXs), row);
    auto* branch = new ElidedLabel({}, theme_color(ThemeColor::TextMuted), ui_font(kTextXs), row);
    texts->addWidget(name);
    // The stretch gives spare width to the branch text, which keeps it directly after the name
    // instead of spreading the two apart.
    texts->addWidget(branch, 1);
    layout->addLayout(texts, 1);
    auto* badge = new PillBadge({}, {.background = theme_color(ThemeColor::CardBackground),
                                      .foreground = theme_color(ThemeColor::Amber),
                                      .font_px = kTextXs,
                                      .weight = 600,
                                      .padding_x = rem(0.375),
                                      .height = 18},
                                row);
    layout->addWidget(badge);
    QObject::connect(row, &ClickableRow::clicked, weak_listener(view_, [this, slot](KeltoAppView& v) {
                         // The slot is resolved at click time against the rows last drawn. With a
                         // filter on, slot 1 may hold repository index 3, and that index is what
                         // the view receives. The bounds check covers pooled rows beyond the
                         // current list: after shrinking from five rows to two, slot 4 does
                         // nothing.
                         if (slot < drawn_.rows.size()) v.on_select_repo(drawn_.rows[slot].index);
                     }));
    QObject::connect(row, &ClickableRow::right_pressed, weak_listener(view_, [this, slot](KeltoAppView& v, QPointF window_pos) {
                         if (slot < drawn_.rows.size()) v.open_repo_context_menu(drawn_.rows[slot].path, window_pos);
                     }));
    list_->content_layout()->addWidget(row);
    rows_.push_back({row, bar, name, branch, badge});
}

void GitRepoList::show_state(RepoListState state) {
    // Must come first: the row update below and the row listeners all read `drawn_`, not the
    // parameter.
    drawn_ = std::move(state);
    filter_dirty_->set_text(QStringLiteral("Dirty (%1)").arg(drawn_.dirty_count));
    filter_all_->set_text(QStringLiteral("All (%1)").arg(drawn_.repo_count));
    filter_dirty_->set_selected(drawn_.filter_on);
    filter_all_->set_selected(!drawn_.filter_on);
    refresh_all_->set_loading(drawn_.busy);

    show_pooled_rows(rows_, drawn_.rows.size(), [this] { add_row(); }, [this](const RepoRow& r, std::size_t i) {
        const RepoRowState& s = drawn_.rows[i];
        // Numbered by repository index rather than slot, so a repository keeps its element id when
        // the filter moves it to another row.
        set_element_id(*r.row, "git-repo-item", static_cast<int>(s.index));
        r.row->set_surface_style(
            {.background = theme_color(s.active ? ThemeColor::RowHover : ThemeColor::SidePanelBackground)});
        r.bar->setVisible(s.active);
        // A 2 px strip on the left edge, 28 - 8 = 20 px tall, with 4 px free above and below.
        r.bar->setGeometry(0, 4, 2, kRepoRowHeight - 8);
        r.name->set_text(s.name);
        r.name->set_font(ui_font(kTextXs, s.active ? 600 : 400));
        r.name->set_color(theme_color(s.active ? ThemeColor::TextPrimary : ThemeColor::TextSecondary));
        r.branch->set_text(s.branch_line);
        r.badge->setVisible(s.change_count != 0);
        r.badge->set_text(QString::number(s.change_count));
    });
    const bool scrolls = drawn_.rows.size() >= kRepoRowsBeforeScroll;
    list_->setObjectName(scrolls ? "git-repo-list" : "");
    // Below the threshold the list is exactly as tall as its content: three rows give 84 px plus
    // the top and bottom padding set in the constructor, so the two paddings must be changed
    // together. With no rows only the padding remains.
    list_->setFixedHeight(scrolls ? kRepoListFixedHeight
                                  : static_cast<int>(drawn_.rows.size()) * kRepoRowHeight + 2 * rem(0.25));
}

}  // namespace kelto
