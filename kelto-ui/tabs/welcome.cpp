/*
 * Builds the whole welcome page once, in the constructor, as a centred column of logo and name,
 * key bindings and two buttons. Nothing is updated afterwards, so no pointers to the parts are
 * kept; the Qt parent of each widget owns it. The listeners are moved into the two buttons, which
 * are the only parts that act on a click. Small helpers make the styled labels and the rows of the
 * key list.
 */
#include "kelto-ui/tabs/welcome.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/surface.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-ui/tabs/logo_view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kLogoSize = 64;
constexpr int kTitlePx = 22;
constexpr int kShortcutListWidth = 290;
constexpr int kKeyCapRadius = 4;

QLabel* text_label(const QString& text, int px, int weight, ThemeColor text_color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font(px, weight));
    set_text_color(*label, theme_color(text_color));
    return label;
}

// The stretch between label and key cap pushes the cap to the right edge. As all rows get the
// width of the list, the caps line up there whatever the length of the labels.
QWidget* shortcut_row(const char* label, const char* keys, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_label(label, kTextXs, 400, ThemeColor::TextMuted, row));
    layout->addStretch(1);
    auto* cap = new Surface({.background = theme_color(ThemeColor::BarBackground),
                             .border = theme_color(ThemeColor::Divider),
                             .border_edges = Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge,
                             .radius = kKeyCapRadius},
                            row);
    auto* cap_layout = new QHBoxLayout(cap);
    cap_layout->setContentsMargins(rem(0.375), rem(0.125), rem(0.375), rem(0.125));
    cap_layout->addWidget(text_label(keys, kTextXs, 400, ThemeColor::TextSecondary, cap));
    layout->addWidget(cap);
    return row;
}

}  // namespace

WelcomeScreen::WelcomeScreen(Listeners listeners, QWidget* parent) : QWidget(parent) {
    setObjectName("welcome-screen");
    // A plain child widget does not paint its own background. This makes Qt fill it with the
    // palette's Window colour, so it works together with the palette set below.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme_color(ThemeColor::WindowBackground));
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(rem(2), 0, rem(2), 0);
    column->setSpacing(rem(1.5));
    // This stretch and the one at the end share the spare height equally, which centres the
    // content vertically.
    column->addStretch(1);

    // Created without a parent; addLayout below hands it to the column. The widgets in it are
    // given `this` as parent directly.
    auto* brand = new QVBoxLayout;
    brand->setSpacing(rem(0.625));
    brand->addWidget(new LogoView("welcome-logo", kLogoSize, this), 0, Qt::AlignHCenter);
    auto* title = text_label("Kelto", kTitlePx, 600, ThemeColor::WelcomeTitle, this);
    title->setObjectName("welcome-title");
    brand->addWidget(title, 0, Qt::AlignHCenter);
    column->addLayout(brand);

    auto* shortcuts = new QWidget(this);
    shortcuts->setObjectName("welcome-shortcuts");
    // Centred items are given only their preferred width, so without a fixed one each label would
    // sit right next to its keys.
    shortcuts->setFixedWidth(kShortcutListWidth);
    auto* list = new QVBoxLayout(shortcuts);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(rem(0.5));
    // Display text only: nothing here binds a key, so a changed binding has to be changed in this
    // list too.
    const std::pair<const char*, const char*> rows[] = {
        {"Quick Open", "Ctrl+P"},           {"Command Palette", "Ctrl+Shift+P"}, {"Search Workspace", "Ctrl+Shift+F"},
        {"Source Control", "Ctrl+Shift+G"}, {"Toggle Terminal", "Ctrl+`"},      {"AI Commit", "Ctrl+Alt+G"},
    };
    for (const auto& [label, keys] : rows) list->addWidget(shortcut_row(label, keys, shortcuts));
    column->addWidget(shortcuts, 0, Qt::AlignHCenter);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(rem(0.5));
    actions->addWidget(make_button("welcome-open-folder", {.icon = "icons/folder-open.svg", .label = "Open Folder",
                                   .style = ButtonStyle::Ghost, .size = ButtonSize::Small,
                                   .on_click = std::move(listeners.open_folder)}, this));
    actions->addWidget(text_label(QStringLiteral("\u00b7"), kTextXs, 400, ThemeColor::CardBorder, this));
    actions->addWidget(make_button("welcome-open-ws", {.icon = "icons/folders.svg", .label = "Open Workspace",
                                   .style = ButtonStyle::Ghost, .size = ButtonSize::Small,
                                   .on_click = std::move(listeners.open_workspace)}, this));
    // The wrapper lets the buttons and the dot be centred as one unit. setLayout also makes it the
    // parent of the widgets already in the layout.
    auto* actions_row = new QWidget(this);
    actions_row->setLayout(actions);
    // As the top layout of a widget, this one would otherwise get the style's default margins.
    actions->setContentsMargins(0, 0, 0, 0);
    column->addWidget(actions_row, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

}  // namespace kelto
