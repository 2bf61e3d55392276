/*
 * Builds the branch section's widgets once and then only updates them. The constructor lays out
 * the header and calls build_body for the part that folds away; show_state later copies a
 * BranchesState into the existing widgets. Clicks go to the view's handlers through weak_listener.
 * The last state is kept in drawn_, because a chip knows only its index and looks up its branch
 * there when it is clicked.
 */
#include "kelto-ui/scm/git_branches.hpp"

#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/flow_layout.hpp"
#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/scm/git_section_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelto {

GitBranches::GitBranches(KeltoAppView& view, QWidget* parent) : Surface(divider_edges(Qt::TopEdge), parent) {
    const int pad_x = rem(0.625), pad_y = rem(0.5);
    auto* column = column_layout(this, rem(0.5), QMargins(pad_x, pad_y + 1, pad_x, pad_y));

    // Made without a parent widget; it joins the section at addLayout below.
    auto* header = row_layout(nullptr, rem(0.25));
    auto* toggle = new ClickableRow("git-toggle-branches", std::nullopt, {.radius = 5}, this);
    // Lets the toggle become narrower than the full branch name, which the label then elides.
    toggle->setMinimumWidth(0);
    auto* toggle_row = row_layout(toggle, rem(0.375), QMargins(rem(0.375), rem(0.25), rem(0.375), rem(0.25)));
    toggle_row->addWidget(new IconView("icons/git-branch.svg", 13, theme_color(ThemeColor::Accent), toggle));
    branch_name_ = new ElidedLabel({}, theme_color(ThemeColor::TextPrimary), ui_font(kTextXs, 500), toggle);
    branch_name_->setObjectName("git-branch-name");
    toggle_row->addWidget(branch_name_);
    chevron_ = new IconView("icons/chevron-right.svg", 12, theme_color(ThemeColor::TextMuted), toggle);
    toggle_row->addWidget(chevron_);
    QObject::connect(toggle, &ClickableRow::clicked, weak_listener(view, &KeltoAppView::on_toggle_branches));
    header->addWidget(toggle);
    header->addStretch(1);

    // The look carries no label or tooltip. For pull and push show_state supplies both at each
    // update; fetch stays a bare icon with the fixed tooltip set below.
    const auto remote_look = [&view](const char* icon, void (KeltoAppView::*handler)()) {
        return ButtonLook{.icon = icon,
                          .style = ButtonStyle::Ghost,
                          .size = ButtonSize::ExtraSmall,
                          .on_click = weak_listener(view, handler)};
    };
    pull_ = make_button("git-pull", remote_look("icons/arrow-down.svg", &KeltoAppView::git_pull), this);
    push_ = make_button("git-push", remote_look("icons/arrow-up.svg", &KeltoAppView::git_push), this);
    fetch_ = make_button("git-fetch", remote_look("icons/cloud-download.svg", &KeltoAppView::git_fetch), this);
    fetch_->set_tooltip("Fetch --all");
    for (auto* button : {pull_, push_, fetch_}) header->addWidget(button);
    column->addLayout(header);
    column->addWidget(build_body(view));
}

QWidget* GitBranches::build_body(KeltoAppView& view) {
    body_ = new QWidget(this);
    auto* body = column_layout(body_, rem(0.375), QMargins(0, rem(0.25), 0, 0));
    auto* chip_box = new QWidget(body_);
    auto* flow = new FlowLayout(rem(0.25), chip_box);
    // All 12 chips exist from the start and are merely hidden or relabelled later, so an index
    // captured here keeps naming the same chip.
    for (std::size_t i = 0; i < kMaxBranchChips; ++i) {
        auto* chip = make_button("br-chip",
                                 {.size = ButtonSize::ExtraSmall,
                                  .on_click = weak_listener(view,
                                                            [this, i](KeltoAppView& v) {
                                                                // drawn_ may have changed since the chip was made,
                                                                // so the index is checked at click time: with 3
                                                                // branches, chip 5 does nothing. Path and name both
                                                                // come from drawn_, so the branch goes with the
                                                                // repository it was drawn for, even if the view has
                                                                // since moved to another.
                                                                if (i < drawn_.branches.size())
                                                                    v.on_branch_chip(drawn_.repo_path, drawn_.branches[i].name);
                                                            })},
                                 chip_box);
        set_element_id(*chip, "br-chip", static_cast<int>(i));
        flow->addWidget(chip);
        chips_.push_back(chip);
    }
    body->addWidget(chip_box);
    auto* create_row = row_layout(nullptr, rem(0.375));
    // The input already exists as a member of the view, which reads it elsewhere by that pointer;
    // here it is only moved into the section, and body_ becomes its Qt parent.
    view.branch_input->setParent(body_);
    view.branch_input->set_input_size(InputSize::ExtraSmall);
    // QWidget::setParent hides the widget it moves, so without this call the input would stay
    // invisible when the section opens.
    view.branch_input->show();
    create_row->addWidget(view.branch_input, 1);
    create_row->addWidget(make_button("git-new-branch",
                                      {.icon = "icons/git-branch-plus.svg",
                                       .label = "Create",
                                       .size = ButtonSize::ExtraSmall,
                                       .on_click = weak_listener(view, &KeltoAppView::create_branch)},
                                      body_));
    body->addLayout(create_row);
    return body_;
}

void GitBranches::show_state(BranchesState state) {
    // Stored first, since everything below and the chips' click handlers read drawn_ and not the
    // moved-from argument.
    drawn_ = std::move(state);
    branch_name_->set_text(drawn_.branch);
    chevron_->set_icon(drawn_.expanded ? "icons/chevron-down.svg" : "icons/chevron-right.svg");
    auto show_remote = [this](Button* button, const RemoteButtonLook& look) {
        button->set_style(look.emphasized ? ButtonStyle::Secondary : ButtonStyle::Ghost);
        button->set_label(to_qstring(look.label));
        button->set_tooltip(to_qstring(look.tooltip));
        button->set_disabled(drawn_.busy);
    };
    show_remote(pull_, drawn_.pull);
    show_remote(push_, drawn_.push);
    // Fetch has no RemoteButtonLook in the state, so busy is the one thing that changes it.
    fetch_->set_disabled(drawn_.busy);
    body_->setVisible(drawn_.expanded);
    // The loop runs over the chips, not the branches. With 3 branches, chips 0 to 2 are shown and
    // 3 to 11 hidden; a branch past the twelfth would get no chip.
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const bool shown = i < drawn_.branches.size();
        chips_[i]->setVisible(shown);
        // Must come before the lines below, which would otherwise read past the end of the
        // branches.
        if (!shown) continue;
        chips_[i]->set_label(to_qstring(drawn_.branches[i].name));
        chips_[i]->set_style(drawn_.branches[i].is_current ? ButtonStyle::Primary : ButtonStyle::Secondary);
    }
}

}  // namespace kelto
