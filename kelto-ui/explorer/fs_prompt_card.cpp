/*
 * Builds one card that serves two forms: a name prompt with a location line and the input, and a
 * danger form with a question and a full path. The constructor creates the widgets of both forms
 * in a single column and wires the two buttons to the listeners. show_prompt then picks the form
 * by visibility and rewrites texts, colours and button ids from the state it is given. Until its
 * first call the title and the action button carry no text, so it has to run before the card is
 * seen.
 */
#include "kelto-ui/explorer/fs_prompt_card.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/text_label.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {
namespace {

constexpr int kCardWidth = 420;
constexpr int kCardRadius = 8;

}  // namespace

FsPromptCard::FsPromptCard(TextInput& input, Listeners listeners, QWidget* parent)
    : Surface(card_surface_style(kCardRadius), parent),
      input_(input) {
    setFixedWidth(kCardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(rem(1), rem(1), rem(1), rem(1));
    column->setSpacing(rem(0.75));

    title_ = new QLabel(this);
    title_->setObjectName("fs-prompt-title");
    title_->setFont(ui_font(kTextXs, 600));
    location_ = new ElidedLabel({}, theme_color(ThemeColor::TextMuted), ui_font(kTextXs), this);
    location_->setObjectName("fs-prompt-location");
    question_ = new QLabel(this);
    question_->setObjectName("fs-prompt-question");
    question_->setFont(ui_font(kTextXs));
    question_->setWordWrap(true);
    set_text_color(*question_, theme_color(ThemeColor::TextPrimary));
    full_path_ = new ElidedLabel({}, theme_color(ThemeColor::TextMuted), ui_font(kTextXs), this);
    full_path_->setObjectName("fs-prompt-path");
    // The card becomes the input's Qt parent and would delete it with itself, so a view that still
    // needs the input must reparent it first. Reparenting also hides a widget; show_prompt makes
    // it visible again.
    input_.setParent(this);
    for (QWidget* child : std::initializer_list<QWidget*>{title_, location_, question_, full_path_, &input_})
        column->addWidget(child);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(rem(0.5));
    buttons->addStretch(1);
    cancel_ = new Button("fs-prompt-cancel", this);
    cancel_->set_style(ButtonStyle::Secondary);
    cancel_->set_size(ButtonSize::Small);
    cancel_->set_label("Cancel");
    action_ = new Button("fs-prompt-submit", this);
    action_->set_size(ButtonSize::Small);
    // The card is the context object, so both connections end with it. Each listener is moved out
    // separately, which leaves the other one intact.
    QObject::connect(cancel_, &QAbstractButton::clicked, this, std::move(listeners.cancel));
    QObject::connect(action_, &QAbstractButton::clicked, this, std::move(listeners.submit));
    buttons->addWidget(cancel_);
    buttons->addWidget(action_);
    column->addLayout(buttons);
}

void FsPromptCard::show_prompt(const FsPromptCardState& state) {
    title_->setText(state.title);
    set_text_color(*title_, theme_color(state.danger ? ThemeColor::Danger : ThemeColor::Accent));
    location_->setVisible(!state.danger);
    question_->setVisible(state.danger);
    full_path_->setVisible(state.danger);
    input_.setVisible(!state.danger);
    if (state.danger) {
        // Just the visible form gets its text; the hidden labels keep what they last held.
        question_->setText(state.second_line);
        full_path_->set_text(state.full_path);
    } else {
        location_->set_text(state.second_line);
    }
    // The object names follow the state, so a lookup by name has to use the ids of the prompt
    // shown last.
    cancel_->setObjectName(state.cancel_id);
    action_->setObjectName(state.action_id);
    action_->set_label(state.action_label);
    // Style and icon are set for either form because one button serves both and would otherwise
    // keep the look of the previous prompt.
    action_->set_style(state.danger ? ButtonStyle::Danger : ButtonStyle::Primary);
    action_->set_icon(state.danger ? "icons/trash.svg" : "");
}

}  // namespace kelto
