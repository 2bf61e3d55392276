/*
 * Lets the user choose the folder a new terminal starts in. The view creates the card on the first
 * render call, keeps it as its own child, and on later calls hands the same card a fresh copy of
 * the workspace folders. The card compares that list with the one it holds before touching its
 * rows. Clicks travel back through the listeners to the view: a row carries its path, while the
 * buttons carry nothing. The view's handlers clear the overlay first and then start the terminal.
 */
#include "kelto-ui/terminal/terminal_picker.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/desktop_services.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-kit/vertical_scroll.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kCardWidth = 520;
constexpr int kCardMaxHeight = 460;
constexpr int kCardRadius = 8;
constexpr int kRowRadius = 5;
constexpr int kIconSize = 14;
constexpr int kPathPx = 11;

const QColor kCardBackground(19, 24, 34);
const QColor kCardBorder(43, 51, 69);
const QColor kSeparator(29, 34, 46);
const QColor kAccent(124, 156, 255);
const QColor kNameText(230, 237, 243);
const QColor kSecondary(125, 133, 144);
const QColor kRowHover(25, 32, 45);

QLabel* label(const QString& text, const QColor& color, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    set_text_color(*l, color);
    return l;
}

// A list that asks for the height of all its rows, so the card shows every row that fits; the
// card's maximum height caps it, and the list scrolls to the rows beyond.
class FittingList : public VerticalScroll {
public:
    using VerticalScroll::VerticalScroll;
    // The width stays the base class's hint. The height is the content's hint plus the frame at
    // top and bottom, so rows of 200 pixels in a frame of width 1 ask for 202.
    QSize sizeHint() const override {
        return {VerticalScroll::sizeHint().width(), content()->sizeHint().height() + 2 * frameWidth()};
    }
};

}  // namespace

// The listeners are called without a check, so each must hold a function: calling an empty
// std::function throws.
TerminalPickerCard::TerminalPickerCard(Listeners listeners, QWidget* parent)
    : Surface({.background = kCardBackground, .border = kCardBorder, .border_edges = Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge,
               .radius = kCardRadius, .shadow = true},
              parent),
      listeners_(std::move(listeners)) {
    setObjectName("term-picker-card");
    setFixedWidth(kCardWidth);
    setMaximumHeight(kCardMaxHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new Surface({.border = kSeparator, .border_edges = Qt::BottomEdge}, this);
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(rem(0.75), rem(0.75), rem(0.75), rem(0.75) + 1);
    header_row->addWidget(label("OPEN TERMINAL IN FOLDER / REPO", kAccent, ui_font(kTextXs, 600), header));
    header_row->addStretch(1);
    count_ = label({}, kSecondary, ui_font(kTextXs), header);
    count_->setObjectName("term-picker-count");
    header_row->addWidget(count_);
    column->addWidget(header);

    auto* list = new FittingList("term-folder-list", this);
    list_ = list;
    list->content_layout()->setContentsMargins(rem(0.375), rem(0.375), rem(0.375), rem(0.375));
    rows_ = list->content_layout();
    auto* empty = label("No workspace folders open yet. Browse any folder below.", kSecondary, ui_font(kTextXs), list->content());
    empty->setContentsMargins(rem(0.75), rem(0.75), rem(0.75), rem(0.75));
    empty->setWordWrap(true);
    empty_text_ = empty;
    rows_->addWidget(empty_text_);
    // show_folders relies on this order: the empty text stays at index 0 and the stretch stays
    // last, with the folder rows between them. Another fixed item here would need a change to its
    // indices and its count of 2.
    rows_->addStretch(1);
    column->addWidget(list, 1);

    auto* footer = new Surface({.border = kSeparator, .border_edges = Qt::TopEdge}, this);
    auto* footer_row = new QHBoxLayout(footer);
    footer_row->setContentsMargins(rem(0.75), rem(0.5) + 1, rem(0.75), rem(0.5));
    auto* browse = new Button("term-browse-any-folder", footer);
    browse->set_style(ButtonStyle::Primary);
    browse->set_size(ButtonSize::Small);
    browse->set_icon("icons/folder-open.svg");
    browse->set_label("Browse Any Folder...");
    auto* cancel = new Button("term-picker-close", footer);
    cancel->set_style(ButtonStyle::Secondary);
    cancel->set_size(ButtonSize::Small);
    cancel->set_label("Cancel");
    QObject::connect(browse, &QAbstractButton::clicked, this, [this] { listeners_.browse(); });
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this] { listeners_.cancel(); });
    footer_row->addWidget(browse);
    footer_row->addStretch(1);
    footer_row->addWidget(cancel);
    column->addWidget(footer);
}

void TerminalPickerCard::show_folders(std::vector<WorkspaceFolder> folders) {
    // On the first call an empty list equals the default shown_, so without the flag the card
    // would return here and leave the count label blank.
    if (shown_once_ && folders == shown_) return;
    shown_once_ = true;
    shown_ = std::move(folders);
    count_->setText(QStringLiteral("%1 root(s)").arg(shown_.size()));
    // Everything but the empty text and the closing stretch is a row of the last list.
    while (rows_->count() > 2) {
        // Later items move down after each take, so index 1 is the next row each time: three rows
        // make a count of 5, and three passes leave 2. takeAt hands over the layout item but does
        // not delete its widget, so both are deleted here.
        QLayoutItem* item = rows_->takeAt(1);
        delete item->widget();
        delete item;
    }
    empty_text_->setVisible(shown_.empty());
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const WorkspaceFolder& folder = shown_[i];
        auto* row = new ClickableRow("term-pick-root", static_cast<int>(i), {.radius = kRowRadius}, rows_->parentWidget());
        row->set_hover_background(kRowHover);
        row->setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(rem(0.625), rem(0.375), rem(0.625), rem(0.375));
        line->setSpacing(rem(0.5));
        line->addWidget(new IconView(folder.is_git ? "icons/folder-git-2.svg" : "icons/folder.svg", kIconSize, kAccent, row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new ElidedLabel(to_qstring(folder.name), kNameText, ui_font(kTextXs, 500), row));
        texts->addWidget(new ElidedLabel(to_qstring(path_display(folder.path)), kSecondary, ui_font(kPathPx), row));
        line->addLayout(texts, 1);
        // The closure keeps its own copy of the path because shown_ is replaced before the old
        // rows are deleted. With the row as context object, the connection ends when the row does.
        QObject::connect(row, &ClickableRow::clicked, row, [this, path = folder.path] { listeners_.row_clicked(path); });
        // The offset of 1 skips the empty text, so folder 0 lands at index 1 and the stretch is
        // pushed along at the end.
        rows_->insertWidget(static_cast<int>(i) + 1, row);
        row->show();  // now, not on a later turn: the list's height counts it at once
    }
    list_->updateGeometry();  // the card is placed at its new height
}

QWidget* KeltoAppView::render_terminal_picker() {
    if (!terminal_picker_) {
        terminal_picker_ = new TerminalPickerCard({.row_clicked = weak_listener(*this, &KeltoAppView::on_terminal_picker_row),
                                                   .browse = weak_listener(*this, &KeltoAppView::open_terminal_in_folder),
                                                   .cancel = weak_listener(*this, &KeltoAppView::close_overlay)},
                                                  this);
        terminal_picker_->hide();  // until the overlay host shows it
    }
    // Without a workspace the card gets an empty list and shows its empty text.
    terminal_picker_->show_folders(workspace ? clone_workspace_folders(workspace->folders) : std::vector<WorkspaceFolder>{});
    return terminal_picker_;
}

void KeltoAppView::on_terminal_picker_row(const std::filesystem::path& folder) {
    overlay = OverlayKind::None;
    new_terminal(folder);
    // new_terminal returns before its own notify when the shell fails to start, so this call makes
    // sure the closed overlay is drawn in that case too.
    notify();
}

void KeltoAppView::open_terminal_in_folder() {
    // The overlay is closed before the dialog opens, since pick_folder hands back its answer
    // directly. A cancelled dialog gives no value, which leaves the overlay closed and starts
    // nothing.
    overlay = OverlayKind::None;
    notify();
    if (auto folder = services_.desktop->pick_folder("Open Terminal in Folder")) new_terminal(std::move(*folder));
}

}  // namespace kelto
