/*
 * Shows a repository's staged and unstaged changes as two sections built by one routine and told
 * apart by a flag. show_state keeps the repository path and hands each section its rows. A later
 * click reads that path and the clicked entry back, then passes both to the view. The click
 * handlers change nothing here themselves, so a new look comes from another show_state call.
 */
#include "kelto-ui/scm/git_change_lists.hpp"

#include "kelto-kit/kit.hpp"
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/text_label.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/scm/git_section_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelto {

GitChangeLists::GitChangeLists(KeltoAppView& view, QWidget* parent) : QWidget(parent) {
    const int pad = rem(0.625);
    auto* column = column_layout(this, rem(0.75), QMargins(pad, pad, pad, pad));
    // The listeners made inside build_section read staged_ and unstaged_ on a click, not while
    // building, so it does not matter that neither member is set during the first call.
    staged_ = build_section(view, true);
    unstaged_ = build_section(view, false);
    column->addWidget(staged_.box);
    column->addWidget(unstaged_.box);
}

GitChangeLists::Section GitChangeLists::build_section(KeltoAppView& view, bool staged) {
    auto* section = new QWidget(this);
    auto* column = column_layout(section, rem(0.25));
    auto* header = row_layout(nullptr, rem(0.25));
    auto* title = text_label({}, ThemeColor::TextMuted, 600, section);
    title->setObjectName(staged ? "git-staged-title" : "git-unstaged-title");
    header->addWidget(title);
    header->addStretch(1);
    auto* all = make_button(staged ? "git-unstage-all" : "git-stage-all",
                            {.icon = staged ? "icons/minus.svg" : "icons/plus.svg",
                             .label = staged ? "Unstage All" : "Stage All",
                             .style = ButtonStyle::Ghost,
                             .size = ButtonSize::ExtraSmall,
                             .on_click = weak_listener(view,
                                                       [this, staged](KeltoAppView& v) { v.on_stage_all(repo_path_, staged); })},
                            section);
    header->addWidget(all);
    column->addLayout(header);

    auto* clean = text_label("Clean", ThemeColor::TextMuted, 400, section);
    clean->setContentsMargins(rem(0.25), 0, rem(0.25), 0);
    column->addWidget(clean);

    // Finds the entry when the click arrives, in the list's current entries. The result is a
    // reference into them, so it must not be used after the next set_entries. A row outside the
    // list, a negative one included, makes at() throw.
    const auto drawn_entry = [this, staged](int row) -> const ChangeRowState& {
        return (staged ? staged_ : unstaged_).list->entries().at(static_cast<std::size_t>(row));
    };
    auto* list = new ChangeList(
        staged,
        {.row = weak_listener(view,
                              [this, staged, drawn_entry](KeltoAppView& v, int row) {
                                  const ChangeRowState& entry = drawn_entry(row);
                                  v.on_change_row(repo_path_, entry.path, staged, entry.kind == ChangeKind::Untracked);
                              }),
         .button = weak_listener(view,
                                 [this, staged, drawn_entry](KeltoAppView& v, int row, ChangeButton button) {
                                     // Copies: the handler may start a rescan that replaces what the list shows.
                                     const auto repo = repo_path_;
                                     const auto path = drawn_entry(row).path;
                                     const bool untracked = drawn_entry(row).kind == ChangeKind::Untracked;
                                     switch (button) {
                                         case ChangeButton::Open: v.on_change_open(repo, path); break;
                                         case ChangeButton::Discard: v.on_change_discard(repo, path, untracked); break;
                                         // The same button kind serves both lists; the flag tells
                                         // the view which side the entry was on, true for the
                                         // staged one.
                                         case ChangeButton::Stage: v.on_change_stage(repo, path, staged); break;
                                     }
                                 })},
        section);
    column->addWidget(list);
    // The values fill Section by position, so their order must follow its fields.
    return {section, title, all, clean, list};
}

void GitChangeLists::show_state(ChangeListsState state) {
    // Takes just the path out of the state; the two lists in it are still whole for the lines
    // below.
    repo_path_ = std::move(state.repo_path);
    staged_.box->setVisible(state.staged.has_value());
    // Without a staged list the hidden section keeps its former title and entries; they are
    // replaced when a staged list comes again.
    if (state.staged) show_section(staged_, *state.staged);
    show_section(unstaged_, state.unstaged);
}

void GitChangeLists::show_section(const Section& section, const ChangeListState& list) {
    // A title "Changes" with three rows reads "Changes (3)".
    section.title->setText(QStringLiteral("%1 (%2)").arg(list.title).arg(list.rows.size()));
    section.all->setVisible(!list.rows.empty());
    section.clean->setVisible(list.rows.empty());
    section.list->setVisible(!list.rows.empty());
    section.list->set_entries(list.rows);
}

}  // namespace kelto
