/*
 * Lays out the commit controls once and redraws them from a CommitBoxState. The buttons call the
 * view through weak listeners, and the message text stays in the view's own input, so it is not
 * part of the state. Each show_state stores the whole state before touching a widget, and drawn()
 * gives back that stored copy. Being busy and generating a message are separate flags that affect
 * different buttons.
 */
#include "kelto-ui/scm/git_commit_box.hpp"

#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/flow_layout.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/scm/git_section_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelto {

GitCommitBox::GitCommitBox(KeltoAppView& view, QWidget* parent) : Surface(divider_edges(Qt::BottomEdge), parent) {
    const int pad = rem(0.625);
    // The bottom margin is a pixel larger because the divider runs along that edge.
    auto* column = column_layout(this, rem(0.5), QMargins(pad, pad, pad, pad + 1));

    auto* header = row_layout(nullptr, rem(0.25));
    repo_name_ = new ElidedLabel({}, theme_color(ThemeColor::TextPrimary), ui_font(kTextXs, 600), this);
    header->addWidget(repo_name_, 1);
    ai_style_ = make_button("git-ai-style", {.style = ButtonStyle::Ghost, .size = ButtonSize::ExtraSmall,
                            .tooltip = "Cycle Commit Style",
                            .on_click = weak_listener(view, &KeltoAppView::on_commit_style)}, this);
    ai_lang_ = make_button("git-ai-lang", {.style = ButtonStyle::Ghost, .size = ButtonSize::ExtraSmall,
                           .tooltip = "Toggle Commit Language (EN/VI)",
                           .on_click = weak_listener(view, &KeltoAppView::on_commit_language)}, this);
    header->addWidget(ai_style_);
    header->addWidget(ai_lang_);
    column->addLayout(header);

    // The view owns the commit box's input; the panel only shows it.
    view.commit_input->setParent(this);
    // Qt hides a widget when its parent changes, so the input has to be shown again. A widget has
    // one parent, so this also takes the input away from any box that held it before.
    view.commit_input->show();
    column->addWidget(view.commit_input);

    ai_status_ = new ElidedLabel({}, theme_color(ThemeColor::Accent), ui_font(kTextXs), this);
    ai_status_->setObjectName("git-ai-status");
    column->addWidget(ai_status_);

    // In a narrow side panel the last button goes to a second line instead of widening the section.
    auto* button_row = new QWidget(this);
    auto* buttons = new FlowLayout(rem(0.375), button_row);
    ai_gen_ = make_button("git-ai-gen", {.icon = "icons/sparkles.svg", .size = ButtonSize::Small,
                          .tooltip = "Generate Commit Message (Ctrl+Alt+G)",
                          .on_click = weak_listener(view, &KeltoAppView::generate_ai_commit)}, this);
    // The outer lambda holds the view by reference but is used only within this constructor. What
    // outlives it is the listener, which carries its own copy of push.
    const auto commit = [&view](bool push) {
        return weak_listener(view, [push](KeltoAppView& v) { v.commit_active_repo(push); });
    };
    commit_btn_ = make_button("git-commit-btn", {.icon = "icons/check.svg", .label = "Commit", .style = ButtonStyle::Primary,
                              .size = ButtonSize::Small, .on_click = commit(false)}, this);
    commit_push_btn_ = make_button("git-commit-push-btn", {.icon = "icons/upload.svg", .label = "Commit & Push",
                                   .size = ButtonSize::Small, .on_click = commit(true)}, this);
    for (auto* button : {ai_gen_, commit_btn_, commit_push_btn_}) buttons->addWidget(button);
    column->addWidget(button_row);
}

void GitCommitBox::show_state(CommitBoxState state) {
    // The argument is moved from here, so everything after this reads drawn_.
    drawn_ = std::move(state);
    repo_name_->set_text(drawn_.repo_name);
    ai_style_->set_label(drawn_.style_label);
    ai_lang_->set_label(drawn_.language_label);
    ai_status_->setVisible(drawn_.ai_generating);
    ai_status_->set_text(drawn_.ai_status);
    ai_gen_->set_label(drawn_.ai_generating ? "Generating..." : "AI Commit");
    ai_gen_->set_loading(drawn_.ai_generating);
    // Busy blocks both ways to commit; the generate button follows ai_generating alone.
    for (auto* button : {commit_btn_, commit_push_btn_}) button->set_disabled(drawn_.busy);
}

}  // namespace kelto
