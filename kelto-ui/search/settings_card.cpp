/*
 * Builds the card's whole widget tree once, in the constructor, as a column of a header, five
 * setting rows and a footer; later calls only change texts and button styles. A click stores
 * nothing here: it runs the listener that was passed in, and the new value becomes visible when
 * show_state is next called with settings that contain it. show_state pairs the choice buttons
 * with their tables by index, so the constructor has to create them in table order.
 */
#include "kelto-ui/search/settings_card.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-ui/search/list_card.hpp"
#include "kelto-ui/search/settings_rules.hpp"
#include "kelto-ui/tabs/logo_view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kCardWidth = 520;
constexpr int kCardRadius = 8;
constexpr int kLogoSize = 22;

// The toggles and the choice groups share this rule, so a filled button means "on" or "chosen"
// throughout the card.
ButtonStyle highlighted(bool on) { return on ? ButtonStyle::Primary : ButtonStyle::Secondary; }

// A setting's row: its text at the left, its control at the right.
QHBoxLayout* setting_row(QLabel* text) {
    auto* row = new QHBoxLayout;
    // The stretch of 1 gives the text all the spare width, which pushes the control added next to
    // the right edge.
    row->addWidget(text, 1);
    return row;
}

QHBoxLayout* button_group(const std::vector<Button*>& buttons) {
    // Created without a parent; the addLayout call on the row takes ownership of it, while the
    // buttons stay children of the card.
    auto* group = new QHBoxLayout;
    group->setSpacing(rem(0.25));
    for (Button* button : buttons) group->addWidget(button);
    return group;
}

}  // namespace

SettingsCard::SettingsCard(Listeners listeners, QWidget* parent)
    : Surface(card_surface_style(kCardRadius), parent) {
    setFixedWidth(kCardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(rem(1) + 1, rem(1) + 1, rem(1) + 1, rem(1) + 1);
    column->setSpacing(rem(0.75));

    auto* header = new Surface({.border = theme_color(ThemeColor::Divider), .border_edges = Qt::BottomEdge}, this);
    auto* header_row = new QHBoxLayout(header);
    // Only the bottom margin is non-zero, because the divider runs along that edge and the title
    // must stay clear of it.
    header_row->setContentsMargins(0, 0, 0, rem(0.5) + 1);
    header_row->setSpacing(rem(0.5));
    header_row->addWidget(new LogoView("settings-logo", kLogoSize, header));
    auto* title = new QLabel(QStringLiteral("Kelto Settings"), header);
    title->setFont(ui_font(kTextSm, 700));
    set_text_color(*title, theme_color(ThemeColor::TextPrimary));
    header_row->addWidget(title);
    header_row->addStretch(1);
    auto* close = make_button("settings-close",
                              {.icon = "icons/x.svg",
                               .style = ButtonStyle::Ghost,
                               .size = ButtonSize::ExtraSmall,
                               .on_click = listeners.close},
                              header);
    header_row->addWidget(close);
    column->addWidget(header);

    auto row_text = [this](const QString& text) { return text_label(text, ThemeColor::TextSecondary, 400, this); };

    // This button and the next start without a label or a highlight; show_state supplies both, so
    // it has to run before the card is seen.
    wrap_ = make_button("set-wrap", {.size = ButtonSize::Small, .on_click = listeners.toggle_wrap}, this);
    auto* wrap_row = setting_row(row_text(QStringLiteral("Editor Soft Wrap")));
    wrap_row->addWidget(wrap_);
    column->addLayout(wrap_row);

    ignored_ = make_button("set-ignored", {.size = ButtonSize::Small, .on_click = listeners.toggle_ignored}, this);
    auto* ignored_row = setting_row(row_text(QStringLiteral("Show Ignored Directories (node_modules / .next)")));
    ignored_row->addWidget(ignored_);
    column->addLayout(ignored_row);

    // Kept as a member because the text contains the current size; it stays empty until show_state
    // fills it.
    font_text_ = row_text({});
    auto* font_row = setting_row(font_text_);
    font_row->addLayout(button_group(
        {make_button("font-dec", {.label = "-", .size = ButtonSize::ExtraSmall, .on_click = listeners.font_dec}, this),
         make_button("font-inc", {.label = "+", .size = ButtonSize::ExtraSmall, .on_click = listeners.font_inc}, this)}));
    column->addLayout(font_row);

    keep_alive_text_ = row_text({});
    // Each click handler copies the listener and its own number of seconds, so it outlives both
    // the Listeners argument and the loop; the "2m" button, for example, calls keep_alive(120).
    for (const auto& choice : kKeepAliveChoices)
        keep_alive_buttons_.push_back(
            make_button(choice.id,
                        {.label = choice.label,
                         .size = ButtonSize::ExtraSmall,
                         .on_click = [keep_alive = listeners.keep_alive, secs = choice.secs] { keep_alive(secs); }},
                        this));
    auto* keep_alive_row = setting_row(keep_alive_text_);
    keep_alive_row->addLayout(button_group(keep_alive_buttons_));
    column->addLayout(keep_alive_row);

    for (const auto& choice : kEngineChoices)
        engine_buttons_.push_back(make_button(choice.id,
                                              {.label = choice.label,
                                               .size = ButtonSize::ExtraSmall,
                                               .on_click = [engine = listeners.engine, mode = choice.mode] { engine(mode); }},
                                              this));
    // A copy of the pointers, so that "Free VRAM" joins the row without entering engine_buttons_.
    // It is an action and not a mode, and show_state must not highlight it.
    auto engine_group = engine_buttons_;
    engine_group.push_back(make_button(
        "eng-free-vram", {.label = "Free VRAM", .size = ButtonSize::ExtraSmall, .on_click = listeners.free_vram}, this));
    auto* engine_row = setting_row(row_text(QStringLiteral("AI Commit Engine")));
    engine_row->addLayout(button_group(engine_group));
    column->addLayout(engine_row);

    auto* footer_box = new Surface({.border = theme_color(ThemeColor::Divider), .border_edges = Qt::TopEdge}, this);
    auto* footer_layout = new QVBoxLayout(footer_box);
    footer_layout->setContentsMargins(0, rem(0.5) + 1, 0, 0);
    footer_ = text_label({}, ThemeColor::TextMuted, 400, footer_box);
    footer_->setObjectName("settings-config-dir");
    // The card's width is fixed, so a long folder text has to grow downwards.
    footer_->setWordWrap(true);
    footer_layout->addWidget(footer_);
    column->addWidget(footer_box);
}

void SettingsCard::show_state(const Settings& settings, const QString& config_dir) {
    wrap_->set_label(settings.soft_wrap ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    wrap_->set_style(highlighted(settings.soft_wrap));
    ignored_->set_label(settings.show_ignored_files ? QStringLiteral("Shown") : QStringLiteral("Hidden"));
    ignored_->set_style(highlighted(settings.show_ignored_files));
    font_text_->setText(to_qstring(font_size_text(settings.font_size)));
    keep_alive_text_->setText(to_qstring(keep_alive_text(settings.keep_alive_secs)));
    // A value outside the table highlights nothing: with 60 seconds all three buttons turn
    // Secondary, while the text beside them still reads "60s".
    for (std::size_t i = 0; i < kKeepAliveChoices.size(); ++i)
        keep_alive_buttons_[i]->set_style(highlighted(settings.keep_alive_secs == kKeepAliveChoices[i].secs));
    // With OpenAiCompatible no entry matches, so no engine button is highlighted.
    for (std::size_t i = 0; i < kEngineChoices.size(); ++i)
        engine_buttons_[i]->set_style(highlighted(settings.backend_mode == kEngineChoices[i].mode));
    footer_->setText(QStringLiteral("Config directory: %1").arg(config_dir));
}

}  // namespace kelto
