/*
 * Shows the terminal panel: a toolbar with the session tabs and action buttons, and below it
 * either a prompt to start a terminal or the active session. The constructor builds both bodies
 * once, and show_frame then picks one and brings everything in line with the state it is passed.
 * Tab entries are reused by position, so an entry stands for a place in the row and not for one
 * particular session. Clicks change nothing here; they go to the listeners, and their effect
 * appears with a later show_frame.
 */
#include "kelto-ui/terminal/terminal_panel.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/to_qstring.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <fmt/format.h>

namespace kelto {
namespace {

constexpr int kToolbarHeight = 32;
constexpr int kTabIconSize = 12;
constexpr int kTabCloseIconSize = 11;
constexpr int kTabRadius = 5;

// Takes 0xRRGGBB without an alpha byte: fromRgb ignores alpha and gives an opaque colour. For
// example 0x7c9cff becomes red 124, green 156, blue 255.
QColor rgb(unsigned hex) { return QColor::fromRgb(hex); }

// The panel's colours are fixed here and do not come from theme_color, unlike those of the editor
// tab strip.
const QColor kPanelBackground = rgb(0x0b0e14);
const QColor kToolbarBackground = rgb(0x0f131a);
const QColor kBorder = rgb(0x1d222e);
const QColor kScrollbackBackground = rgb(0x182032);
const QColor kAccent = rgb(0x7c9cff);
const QColor kMutedText = rgb(0x7d8590);
const QColor kActiveTab = rgb(0x19202d);
const QColor kActiveLabel = rgb(0xe6edf3);
const QColor kOtherLabel = rgb(0x9ba3b0);

QLabel* text_label(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font(kTextXs));
    set_text_color(*label, color);
    return label;
}

}  // namespace

// Starts with the look of an inactive tab and an empty label; show_state fills in the rest.
TerminalTabEntry::TerminalTabEntry(int index, QWidget* parent)
    : ClickableRow("term-tab", index, {.background = kToolbarBackground, .radius = kTabRadius}, parent),
      icon_(new IconView("icons/terminal.svg", kTabIconSize, kMutedText, this)),
      label_(new ElidedLabel({}, kOtherLabel, ui_font(kTextXs), this)),
      close_(make_button("term-tab-close", {.icon = "icons/x.svg", .style = ButtonStyle::Ghost, .size = ButtonSize::ExtraSmall}, this)) {
    set_element_id(*close_, "term-tab-close", index);
    label_->setObjectName("term-tab-label");
    close_->setIconSize({kTabCloseIconSize, kTabCloseIconSize});
    setCursor(Qt::PointingHandCursor);
    set_hover_background(kActiveTab);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(rem(0.5), rem(0.125), rem(0.5), rem(0.125));
    row->setSpacing(rem(0.375));
    row->addWidget(icon_);
    // The label is the one part that stretches, so the icon and the close button keep their size.
    row->addWidget(label_, 1);
    row->addWidget(close_);
}

void TerminalTabEntry::show_state(const TerminalTabState& state) {
    // Frames repeat the same state often, so an unchanged one returns before any restyling or
    // repainting.
    if (state == state_) return;
    state_ = state;
    label_->set_text(state.label);
    label_->set_color(state.active ? kActiveLabel : kOtherLabel);
    icon_->set_color(state.active ? kAccent : kMutedText);
    // This is a complete style, so the radius has to be given again; left out, it would fall back
    // to the struct's default.
    set_surface_style({.background = state.active ? kActiveTab : kToolbarBackground, .radius = kTabRadius});
    setProperty("active", state.active);
    update();
}

// The parameter is moved from in the initialiser list, so the body must read the callbacks from
// `listeners_`.
TerminalPanel::TerminalPanel(Listeners listeners, QWidget* parent)
    : Surface({.background = kPanelBackground, .border = kBorder, .border_edges = Qt::TopEdge}, parent),
      listeners_(std::move(listeners)) {
    setObjectName("term-panel");
    auto* column = new QVBoxLayout(this);
    // The top pixel is left free for the panel's own border, which child widgets would otherwise
    // cover. The toolbar below does the same at its bottom edge.
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new Surface({.background = kToolbarBackground, .border = kBorder, .border_edges = Qt::BottomEdge}, this);
    toolbar->setFixedHeight(kToolbarHeight);
    auto* toolbar_row = new QHBoxLayout(toolbar);
    toolbar_row->setContentsMargins(rem(0.5), 0, rem(0.5), 1);
    toolbar_row->setSpacing(rem(0.5));
    // Tabs that do not fit are cut off: the row keeps its natural width inside a clipping strip.
    auto* strip = new QWidget(toolbar);
    strip->setObjectName("term-tab-strip");
    strip->setMinimumWidth(0);
    // Ignored, together with the stretch factor below, gives the strip whatever width the buttons
    // leave over, so a long row of tabs cannot widen the panel.
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tab_row_ = new QWidget(strip);
    auto* tab_layout = new QHBoxLayout(tab_row_);
    tab_layout->setContentsMargins(0, 0, 0, 0);
    tab_layout->setSpacing(rem(0.25));
    // No layout of the strip manages the row, so its own layout must resize it to fit whenever
    // entries are added, removed or relabelled.
    tab_layout->setSizeConstraint(QLayout::SetFixedSize);
    toolbar_row->addWidget(strip, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(rem(0.25));
    struct Spec {
        const char* id;
        ButtonStyle style;
        const char* icon;
        const char* label;
        const char* tooltip;
        std::function<void()> handler;
    };
    // One line per toolbar button, in order from left to right. A null label makes a button with
    // an icon only, which leaves its tooltip as the only text that explains it.
    const Spec specs[] = {
        {"term-pick-folder", ButtonStyle::Secondary, "icons/folder-open.svg", "Folder \u25be", "Open Terminal in Another Folder / Repo", listeners_.pick_folder},
        {"term-new", ButtonStyle::Ghost, "icons/plus.svg", nullptr, "New Terminal (Ctrl+Shift+`)", listeners_.new_terminal},
        {"term-copy", ButtonStyle::Ghost, "icons/copy.svg", nullptr, "Copy Visible Output (Ctrl+Shift+C)", listeners_.copy_output},
        {"term-external", ButtonStyle::Ghost, "icons/external-link.svg", nullptr, "Open External Terminal Window", listeners_.open_external},
        {"term-hide", ButtonStyle::Ghost, "icons/x.svg", nullptr, "Hide Terminal Panel (Ctrl+`)", listeners_.hide},
    };
    // The handlers are copied, not moved, because `new_terminal` is used again by the button of
    // the empty state.
    for (const Spec& spec : specs) {
        buttons->addWidget(make_button(spec.id,
                                       {.icon = spec.icon,
                                        .label = spec.label,
                                        .style = spec.style,
                                        .size = ButtonSize::ExtraSmall,
                                        .tooltip = spec.tooltip,
                                        .on_click = spec.handler},
                                       toolbar));
    }
    toolbar_row->addLayout(buttons);
    column->addWidget(toolbar);

    // This widget and the session column both take all the height below the toolbar. A hidden
    // widget takes no room in a layout, so they can share the column as long as just one is
    // visible.
    empty_state_ = new QWidget(this);
    auto* empty = new QVBoxLayout(empty_state_);
    empty->setSpacing(rem(0.5));
    empty->addStretch(1);
    empty->addWidget(text_label("No active terminal session", kMutedText, empty_state_), 0, Qt::AlignHCenter);
    Button* start = make_button("term-empty-start",
                                {.icon = "icons/terminal.svg",
                                 .label = "New Terminal",
                                 .size = ButtonSize::Small,
                                 .on_click = listeners_.new_terminal},
                                empty_state_);
    empty->addWidget(start, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    column->addWidget(empty_state_, 1);

    session_column_ = new QWidget(this);
    auto* session = new QVBoxLayout(session_column_);
    session->setContentsMargins(0, 0, 0, 0);
    session->setSpacing(0);
    scrollback_bar_ = new Surface({.background = kScrollbackBackground, .border = kBorder, .border_edges = Qt::BottomEdge}, session_column_);
    scrollback_bar_->setObjectName("term-scrollback-bar");
    auto* bar = new QHBoxLayout(scrollback_bar_);
    // The extra pixel at the bottom keeps the text and button clear of the bar's border.
    bar->setContentsMargins(rem(0.75), rem(0.25), rem(0.75), rem(0.25) + 1);
    scrollback_text_ = text_label({}, kAccent, scrollback_bar_);
    bar->addWidget(scrollback_text_);
    bar->addStretch(1);
    Button* jump = make_button(
        "term-jump-bottom",
        {.label = "Jump to bottom", .size = ButtonSize::ExtraSmall, .on_click = listeners_.jump_to_bottom},
        scrollback_bar_);
    bar->addWidget(jump);
    session->addWidget(scrollback_bar_);
    surface_ = new TerminalSurface(listeners_.surface, session_column_);
    session->addWidget(surface_, 1);
    column->addWidget(session_column_, 1);
    // Matches a panel without a session, so the empty state is what shows until the first
    // show_frame.
    session_column_->hide();
}

// Expects the full list of tabs in display order on each call. A null session means there is
// nothing to display and brings up the empty state, even if `tabs` is not empty.
void TerminalPanel::show_frame(const std::vector<TerminalTabState>& tabs, std::shared_ptr<TerminalSession> session,
                               TerminalSnapshot snapshot, bool focused) {
    // Entries are removed only from the end, because each one's callbacks hold its index. When the
    // first of 3 tabs closes, the third entry is deleted and the other two take over the states of
    // the remaining tabs.
    while (tabs_.size() > tabs.size()) {
        delete tabs_.back();
        tabs_.pop_back();
    }
    while (tabs_.size() < tabs.size()) {
        // The size before the push is the position the new entry will have. The callbacks copy it,
        // and with the entry as context object the connections end when the entry is deleted.
        const int index = static_cast<int>(tabs_.size());
        auto* entry = new TerminalTabEntry(index, tab_row_);
        QObject::connect(entry, &ClickableRow::clicked, entry, [this, index] { listeners_.tab_clicked(index); });
        // The close button keeps its click: the tab underneath is not selected first.
        QObject::connect(entry->close_button(), &QAbstractButton::clicked, entry, [this, index] { listeners_.tab_closed(index); });
        tab_row_->layout()->addWidget(entry);
        // A child created while its parent is already visible starts hidden, and a hidden entry
        // would get no room in the row.
        entry->show();
        tabs_.push_back(entry);
    }
    for (std::size_t i = 0; i < tabs.size(); ++i) tabs_[i]->show_state(tabs[i]);

    // Worked out before `session` is moved into the surface at the end, after which the pointer
    // here is null.
    const bool has_session = session != nullptr;
    empty_state_->setVisible(!has_session);
    session_column_->setVisible(has_session);
    scrollback_bar_->setVisible(has_session && snapshot.scrollback != 0);
    // With a scrollback of 120 the bar reads "Scrollback (+120 lines)". At 0 the old text can
    // stay, since the bar is hidden.
    if (snapshot.scrollback != 0) scrollback_text_->setText(to_qstring(fmt::format("Scrollback (+{} lines)", snapshot.scrollback)));
    // Called without a session too, so the surface is also told when there is none. The rows are
    // moved to avoid copying the screen contents on each frame.
    surface_->show_frame(std::move(session), std::move(snapshot.rows), focused);
}

}  // namespace kelto
