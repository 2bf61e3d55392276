#include "kelto-ui/tabs/tab_strip.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/text_label.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace kelto {
namespace {

constexpr int kStripHeight = 36;
constexpr int kKindIconSize = 13;
constexpr int kDotSize = 7;
constexpr int kCloseIconSize = 11;
constexpr int kActiveTopBorder = 2;

// The amber disc of an editor tab with unsaved changes.
class UnsavedDot : public QWidget {
public:
    explicit UnsavedDot(QWidget* parent) : QWidget(parent) {
        setObjectName("tab-dirty");
        setFixedSize(kDotSize, kDotSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme_color(ThemeColor::Amber));
        painter.drawEllipse(rect());
    }
};

const char* kind_icon(TabKind kind) { return kind == TabKind::Editor ? "icons/file-code.svg" : "icons/file-diff.svg"; }
QColor kind_color(TabKind kind) { return theme_color(kind == TabKind::FileDiff ? ThemeColor::Amber : ThemeColor::Accent); }

}  // namespace

TabEntry::TabEntry(int index, QWidget* parent)
    : ClickableRow("editor-tab", index, {.background = theme_color(ThemeColor::BarBackground)}, parent),
      icon_(new IconView(kind_icon(TabKind::Editor), kKindIconSize, kind_color(TabKind::Editor), this)),
      title_(new QLabel(this)),
      dot_(new UnsavedDot(this)),
      close_(new Button("tab-close", this)) {
    set_element_id(*close_, "tab-close", index);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kStripHeight - 1);  // above the strip's bottom border
    title_->setFont(ui_font(kTextXs));
    close_->set_style(ButtonStyle::Ghost);
    close_->set_size(ButtonSize::ExtraSmall);
    close_->set_icon("icons/x.svg");
    close_->setIconSize({kCloseIconSize, kCloseIconSize});
    // The keyboard stays with the editor: a focused close button would close a tab on Space.
    close_->setFocusPolicy(Qt::NoFocus);
    dot_->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(rem(0.75), kActiveTopBorder, rem(0.75) + 1, 0);
    row->setSpacing(rem(0.5));
    row->addWidget(icon_);
    row->addWidget(title_);
    row->addWidget(dot_);
    row->addWidget(close_);
    show_state({});
}

void TabEntry::show_state(const TabEntryState& state) {
    if (state == state_) return;
    state_ = state;
    icon_->set_icon(kind_icon(state.kind));
    icon_->set_color(kind_color(state.kind));
    title_->setText(state.title);
    const QColor text = theme_color(state.active ? ThemeColor::TextPrimary : ThemeColor::TextSecondary);
    set_text_color(*title_, text);
    dot_->setVisible(state.dirty);
    const QColor background = theme_color(state.active ? ThemeColor::WindowBackground : ThemeColor::BarBackground);
    set_surface_style({.background = background});
    set_hover_background(background);  // entries have no hover look of their own
    setProperty("active", state.active);
    update();
}

void TabEntry::paintEvent(QPaintEvent* event) {
    ClickableRow::paintEvent(event);
    QPainter painter(this);
    const QColor edge = theme_color(state_ && state_->active ? ThemeColor::Accent : ThemeColor::Divider);
    painter.fillRect(QRect(0, 0, width(), kActiveTopBorder), edge);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), edge);
}

TabStrip::TabStrip(Listeners listeners, QWidget* parent)
    : Surface({.background = theme_color(ThemeColor::BarBackground),
               .border = theme_color(ThemeColor::Divider),
               .border_edges = Qt::BottomEdge},
              parent),
      listeners_(std::move(listeners)),
      row_(new QWidget(this)) {
    setObjectName("kelto-tab-strip");
    setFixedHeight(kStripHeight);
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row takes its natural width and is not in a layout of the strip, so entries that do not
    // fit are cut off at the strip's right edge instead of widening the window.
    row->setSizeConstraint(QLayout::SetFixedSize);
}

void TabStrip::show_entries(const std::vector<TabEntryState>& states) {
    while (entries_.size() > states.size()) {
        delete entries_.back();
        entries_.pop_back();
    }
    while (entries_.size() < states.size()) {
        const int index = static_cast<int>(entries_.size());
        auto* entry = new TabEntry(index, row_);
        QObject::connect(entry, &ClickableRow::clicked, entry, [this, index] { listeners_.clicked(index); });
        QObject::connect(entry->close_button(), &QAbstractButton::clicked, entry,
                         [this, index] { listeners_.close_clicked(index); });
        row_->layout()->addWidget(entry);
        entry->show();
        entries_.push_back(entry);
    }
    for (std::size_t i = 0; i < states.size(); ++i) entries_[i]->show_state(states[i]);
    keep_active_in_view();
}

void TabStrip::resizeEvent(QResizeEvent* event) {
    Surface::resizeEvent(event);
    keep_active_in_view();
}

void TabStrip::keep_active_in_view() {
    // A title set this frame has only marked its entry's layout for a later pass, and until that pass
    // the row holds the entry at its old width: lay the entries out for their titles now.
    for (TabEntry* entry : entries_) entry->layout()->activate();
    row_->layout()->activate();
    int offset = row_->x();
    const auto active = std::ranges::find_if(entries_, [](const TabEntry* entry) { return entry->property("active").toBool(); });
    if (active != entries_.end()) {
        const QRect shown = (*active)->geometry();
        if (shown.x() + shown.width() + offset > width()) offset = width() - shown.x() - shown.width();
        if (shown.x() + offset < 0) offset = -shown.x();
    }
    // No blank space at the right while entries are cut off at the left.
    offset = std::clamp(offset, std::min(0, width() - row_->width()), 0);
    row_->move(offset, 0);
}

}  // namespace kelto
