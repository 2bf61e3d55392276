#include "kelto-ui/scm/git_panel.hpp"

#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/vertical_scroll.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/scm/git_section_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kelto {

GitPanel::GitPanel(KeltoAppView& view, QWidget* parent) : QWidget(parent) {
    setObjectName("git-panel");
    auto* column = column_layout(this, 0);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(build_empty_page(view));
    pages_->addWidget(build_main_page(view));
    column->addWidget(pages_);
}

QWidget* GitPanel::build_empty_page(KeltoAppView& view) {
    auto* page = new QWidget(pages_);
    auto* column = column_layout(page, rem(0.75), QMargins(rem(0.75), rem(0.75), rem(0.75), rem(0.75)));
    empty_message_ = text_label({}, ThemeColor::TextSecondary, 400, page);
    empty_message_->setObjectName("git-empty-message");
    empty_message_->setWordWrap(true);
    column->addWidget(empty_message_);
    empty_refresh_ = make_button("git-empty-refresh",
                                 {.icon = "icons/refresh-cw.svg",
                                  .size = ButtonSize::Small,
                                  .on_click = weak_listener(view, &KeltoAppView::refresh_git)},
                                 page);
    column->addWidget(empty_refresh_, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

QWidget* GitPanel::build_main_page(KeltoAppView& view) {
    auto* page = new QWidget(pages_);
    auto* column = column_layout(page, 0);
    repo_list_ = new GitRepoList(view, page);
    column->addWidget(repo_list_);

    auto* scroll = new VerticalScroll("git-active-repo-scroll", page);
    auto* content = scroll->content();
    auto* sections = scroll->content_layout();
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(0);
    commit_box_ = new GitCommitBox(view, content);
    changes_ = new GitChangeLists(view, content);
    branches_ = new GitBranches(view, content);
    history_ = new GitHistory(view, content);
    for (QWidget* section : std::initializer_list<QWidget*>{commit_box_, changes_, branches_, history_})
        sections->addWidget(section);
    sections->addStretch(1);
    column->addWidget(scroll, 1);
    return page;
}

void GitPanel::show_state(GitPanelState state) {
    pages_->setCurrentIndex(state.empty ? 0 : 1);
    if (state.empty) {
        empty_message_->setText(state.empty_message);
        empty_refresh_->set_label(state.busy ? "Scanning..." : "Scan Repositories");
        empty_refresh_->set_loading(state.busy);
        return;
    }
    repo_list_->show_state(std::move(state.repos));
    commit_box_->show_state(std::move(state.commit_box));
    changes_->show_state(std::move(state.changes));
    branches_->show_state(std::move(state.branches));
    history_->show_state(std::move(state.history));
}

}  // namespace kelto
