/*
 * Paints the rows of a change list and turns mouse events into calls of the row and button
 * listeners. The icon buttons are not widgets: buttons() gives their order, button_rect derives
 * their places from it, and painting, clicks and tooltips all rely on that one geometry.
 * set_entries replaces the data and resizes the list. The hovered and pressed hits carry the
 * pointer's state from one event to the next; they hold row numbers, so they mean something only
 * for the current entries.
 */
#include "kelto-ui/scm/change_list.hpp"

#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace kelto {
namespace {

constexpr int kRowHeight = 30;  // an extra-small button and 0.25 rem above and below
constexpr int kButtonSize = 22;
constexpr int kIconSize = 13;
constexpr int kLetterWidth = 13;
constexpr int kRadius = 4;
constexpr int kPaddingX = rem(0.375);
constexpr int kGap = rem(0.375);

ListStyle change_list_style() {
    ListStyle style;
    style.row_height = kRowHeight;
    style.row_spacing = rem(0.25);
    style.radius = kRadius;
    return style;
}

const char* icon_of(ChangeButton button, bool staged) {
    switch (button) {
        case ChangeButton::Open: return "icons/file-code.svg";
        case ChangeButton::Discard: return "icons/rotate-ccw.svg";
        case ChangeButton::Stage: return staged ? "icons/minus.svg" : "icons/plus.svg";
    }
    return "";
}

QString tooltip_of(ChangeButton button, bool staged) {
    switch (button) {
        case ChangeButton::Open: return QStringLiteral("Open File");
        case ChangeButton::Discard: return QStringLiteral("Discard Changes");
        case ChangeButton::Stage: return staged ? QStringLiteral("Unstage File") : QStringLiteral("Stage File");
    }
    return {};
}

}  // namespace

QColor change_kind_color(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Modified: return theme_color(ThemeColor::Amber);
        case ChangeKind::Added: return theme_color(ThemeColor::Success);
        case ChangeKind::Deleted: return theme_color(ThemeColor::Danger);
        case ChangeKind::Renamed: return theme_color(ThemeColor::Info);
        case ChangeKind::Untracked: return theme_color(ThemeColor::Cyan);
        case ChangeKind::Conflicted: return theme_color(ThemeColor::DangerBright);
    }
    return theme_color(ThemeColor::TextMuted);
}

ChangeList::ChangeList(bool staged, Listeners listeners, QWidget* parent)
    : VirtualList(staged ? "git-staged-list" : "git-unstaged-list", staged ? "staged-file" : "unstaged-file",
                  change_list_style(), parent),
      staged_(staged),
      listeners_(std::move(listeners)) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &VirtualList::row_clicked, this, [this](int row) {
        // A listener may be left empty, and calling an empty std::function throws.
        if (listeners_.row) listeners_.row(row);
    });
}

void ChangeList::set_entries(std::vector<ChangeRowState> entries) {
    // Equal entries leave the hover and press state alone, so a refresh that changes nothing
    // between press and release does not lose the click.
    if (entries == entries_) return;
    entries_ = std::move(entries);
    // The base class gets one default ListRow per entry, because the content is painted here from
    // entries_. The two lengths must agree, or paint_entry would index past the end.
    set_rows(std::vector<ListRow>(entries_.size()));
    setFixedHeight(content_height());
    // The old hits name rows by number, and the same number may now stand for another file. A
    // button press still held is forgotten, so its release cannot stage or discard the wrong one.
    hovered_button_ = pressed_button_ = {};
}

std::vector<ChangeButton> ChangeList::buttons() const {
    if (staged_) return {ChangeButton::Open, ChangeButton::Stage};
    return {ChangeButton::Open, ChangeButton::Discard, ChangeButton::Stage};
}

QString ChangeList::button_id(ChangeButton button) const {
    switch (button) {
        case ChangeButton::Open: return staged_ ? QStringLiteral("staged-open") : QStringLiteral("unstaged-open");
        case ChangeButton::Discard: return QStringLiteral("discard-btn");
        case ChangeButton::Stage: return staged_ ? QStringLiteral("unstage-btn") : QStringLiteral("stage-btn");
    }
    return {};
}

// Places are counted from the row's right edge. In the unstaged list Stage has from_right 0,
// Discard 1 and Open 2, so Open sits 2 * (22 + kGap) pixels left of Stage. In a row 30 pixels tall
// the button starts (30 - 22) / 2 = 4 pixels down.
QRect ChangeList::button_rect(int row, ChangeButton button) const {
    const auto order = buttons();
    const auto it = std::ranges::find(order, button);
    // The staged list has no Discard. The null rectangle contains no point, so such a button can
    // never be hit.
    if (it == order.end()) return {};
    const auto from_right = static_cast<int>(order.end() - it - 1);
    const QRect rect = row_rect(row);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the edge.
    const int right = rect.right() + 1 - kPaddingX - from_right * (kButtonSize + kGap);
    return {right - kButtonSize, rect.top() + (rect.height() - kButtonSize) / 2, kButtonSize, kButtonSize};
}

ChangeList::Hit ChangeList::hit_at(QPoint pos) const {
    // A negative row means no row under the point; a row without a button means its text or the
    // space around the icons.
    Hit hit{row_at(pos)};
    if (hit.row < 0) return hit;
    for (ChangeButton button : buttons())
        if (button_rect(hit.row, button).contains(pos)) hit.button = button;
    return hit;
}

void ChangeList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect dirty = event->rect();
    // Only the rows inside the exposed part: the list may be thousands of rows tall.
    const int stride = kRowHeight + change_list_style().row_spacing;
    // The division finds the first exposed row without walking the ones above it. With a stride of
    // 34, a dirty top 100 pixels below the top of row 0 gives 100 / 34 = 2. The max keeps the
    // start at row 0 when the exposed part begins above the first row.
    for (int row = std::max(0, (dirty.top() - row_rect(0).top()) / stride); row < row_count(); ++row) {
        const QRect rect = row_rect(row);
        if (rect.top() > dirty.bottom()) break;
        paint_entry(painter, row, rect);
    }
}

void ChangeList::paint_entry(QPainter& painter, int row, const QRect& rect) const {
    const Theme& t = theme();
    const ChangeRowState& entry = entries_[static_cast<std::size_t>(row)];
    if (row == hovered_row()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(t.color(ThemeColor::RowHover));
        painter.drawRoundedRect(rect, kRadius, kRadius);
    }
    int x = rect.left() + kPaddingX;
    painter.setFont(ui_font(kTextXs, 700));
    painter.setPen(change_kind_color(entry.kind));
    painter.drawText(QRect(x, rect.top(), kLetterWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QString(QChar::fromLatin1(change_kind_letter(entry.kind))));
    x += kLetterWidth + kGap;

    const auto order = buttons();
    // The text must end before the leftmost button, which is the front of the order.
    const int text_right = button_rect(row, order.front()).left() - kGap;
    painter.setFont(ui_font(kTextXs));
    const QFontMetrics metrics = painter.fontMetrics();
    // The name takes its space first and the folder gets the rest. With x at 30 and text_right at
    // 200, a name 90 pixels wide gets 91 and leaves room for the folder. One of 250 is cut to 170,
    // which puts x past text_right, so no folder is drawn.
    const int name_width = std::min(metrics.horizontalAdvance(entry.name) + 1, std::max(0, text_right - x));
    painter.setPen(t.color(ThemeColor::TextPrimary));
    painter.drawText(QRect(x, rect.top(), name_width, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(entry.name, Qt::ElideRight, name_width));
    x += name_width + kGap;
    if (!entry.folder.isEmpty() && x < text_right) {
        painter.setPen(t.color(ThemeColor::TextMuted));
        painter.drawText(QRect(x, rect.top(), text_right - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(entry.folder, Qt::ElideRight, text_right - x));
    }

    const qreal ratio = devicePixelRatioF();
    for (ChangeButton button : order) {
        const QRect box = button_rect(row, button);
        if (hovered_button_ == Hit{row, button}) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(t.color(ThemeColor::GhostHoverBackground));
            painter.drawRoundedRect(box, kRadius, kRadius);
        }
        // Centred with integer division: (22 - 13) / 2 = 4 pixels before the icon and 5 after it.
        const QRect icon((box.width() - kIconSize) / 2 + box.left(), (box.height() - kIconSize) / 2 + box.top(),
                         kIconSize, kIconSize);
        painter.drawPixmap(icon, icon_pixmap(icon_of(button, staged_), icon.size(), t.color(ThemeColor::ButtonForeground), ratio));
    }
}

void ChangeList::mousePressEvent(QMouseEvent* event) {
    const Hit hit = hit_at(event->position().toPoint());
    // The base class does not see this press. Any other press clears the remembered button, so its
    // release goes to the base class as well.
    if (hit.button && event->button() == Qt::LeftButton) {
        pressed_button_ = hit;
        event->accept();
        return;
    }
    pressed_button_ = {};
    VirtualList::mousePressEvent(event);
}

void ChangeList::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_button_.button) {
        VirtualList::mouseReleaseEvent(event);
        return;
    }
    // A press that began on a button ends there: it never becomes a click of the row.
    const Hit pressed = std::exchange(pressed_button_, {});
    // The hit is taken out before the listener runs, so a listener that calls set_entries cannot
    // change the values being passed. Releasing over another row or button matches nothing and
    // cancels the click.
    event->accept();
    if (event->button() == Qt::LeftButton && hit_at(event->position().toPoint()) == pressed && listeners_.button)
        listeners_.button(pressed.row, *pressed.button);
}

void ChangeList::mouseMoveEvent(QMouseEvent* event) {
    VirtualList::mouseMoveEvent(event);
    Hit hit = hit_at(event->position().toPoint());
    // Over a row but off its buttons the hit is reduced to the empty one, so moving across plain
    // text compares equal and asks for no repaint here.
    if (!hit.button) hit = {};
    if (hit == hovered_button_) return;
    hovered_button_ = hit;
    viewport()->update();
}

void ChangeList::leaveEvent(QEvent* event) {
    hovered_button_ = {};
    VirtualList::leaveEvent(event);
}

bool ChangeList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = hit_at(help->pos());
        if (hit.button) QToolTip::showText(help->globalPos(), tooltip_of(*hit.button, staged_), viewport());
        else QToolTip::hideText();
        // Handled even when no button is under the pointer, so the base class never gets a tooltip
        // event.
        return true;
    }
    return VirtualList::viewportEvent(event);
}

}  // namespace kelto
