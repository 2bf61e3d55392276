// The create / rename / delete prompt: opening it, carrying it out, and its card.

#include "kelto-kit/layers.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-ui/explorer/explorer_layout.hpp"
#include "kelto-ui/explorer/fs_ops.hpp"
#include "kelto-ui/explorer/fs_prompt_card.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <fmt/format.h>

namespace kelto {
namespace {

// relative_path is used for creating and renaming only. A delete card shows the full path from the
// prompt, and its caller passes an empty string.
FsPromptCardState card_state(const FsPrompt& prompt, const std::string& relative_path) {
    const char* entry_kind = prompt.target_is_dir ? "FOLDER" : "FILE";
    switch (prompt.kind) {
        case FsPromptKind::NewFile:
        case FsPromptKind::NewFolder: {
            const bool file = prompt.kind == FsPromptKind::NewFile;
            return {.title = file ? "NEW FILE" : "NEW FOLDER",
                    .second_line = to_qstring(fmt::format("In: {}", relative_path)),
                    .cancel_id = "fs-prompt-cancel",
                    .action_id = "fs-prompt-submit",
                    .action_label = file ? "Create File" : "Create Folder"};
        }
        case FsPromptKind::Rename:
            return {.title = to_qstring(fmt::format("RENAME {}", entry_kind)),
                    .second_line = to_qstring(relative_path),
                    .cancel_id = "fs-rename-cancel",
                    .action_id = "fs-rename-submit",
                    .action_label = "Rename"};
        case FsPromptKind::Delete: break;
    }
    // For a folder named src the second line reads "Permanently delete 'src' and all its
    // contents?"; for a file the middle part is left out.
    return {.title = to_qstring(fmt::format("DELETE {}", entry_kind)),
            .danger = true,
            .second_line = to_qstring(fmt::format("Permanently delete '{}'{}?", entry_display_name(prompt.path),
                                          prompt.target_is_dir ? " and all its contents" : "")),
            .full_path = to_qstring(path_display(prompt.path)),
            .cancel_id = "fs-delete-cancel",
            .action_id = "fs-delete-confirm",
            .action_label = "Delete"};
}

}  // namespace

void KeltoAppView::open_fs_prompt(FsPrompt prompt) {
    context_menu.reset();
    std::string prefill;
    if (prompt.kind == FsPromptKind::Rename) {
        const auto name = last_name(prompt.path);
        // A name that is not text leaves the input empty, so the user types a new one and never
        // submits a damaged copy of the old.
        if (path_is_unicode(name)) prefill = path_to_utf8(name);
    }
    const bool takes_name = prompt.kind != FsPromptKind::Delete;
    fs_prompt = std::move(prompt);
    // A delete prompt leaves the shared input as it was, with whatever text it last held, and does
    // not focus it.
    if (takes_name) {
        fs_prompt_input->set_value(to_qstring(prefill));
        fs_prompt_card(*this, *layout_->layers);
        fs_prompt_input->focus();
    }
    notify();
}

void KeltoAppView::submit_fs_prompt() {
    if (!fs_prompt) return;
    // A copy, because the rename case resets fs_prompt and then still needs the old path and the
    // folder flag to update the tabs.
    const FsPrompt prompt = *fs_prompt;
    const std::string typed = fs_prompt_input->value().toStdString();
    switch (prompt.kind) {
        case FsPromptKind::NewFile: {
            auto created = create_file_in(prompt.path, typed);
            // A refusal returns with fs_prompt still set, so the prompt stays open and the typed
            // name can be corrected. The other cases do the same.
            if (!created) return set_status(std::move(created.error()), true);
            // The folder is marked as expanded so that the new file's row can be seen, and the
            // cached listings are dropped because they do not contain it yet.
            expanded_dirs.insert(prompt.path);
            dir_cache.clear();
            rebuild_file_index();
            refresh_git();
            fs_prompt.reset();
            set_status(fmt::format("Created {}", created->relative_name), false);
            open_file(created->target);
            return;
        }
        case FsPromptKind::NewFolder: {
            auto created = create_folder_in(prompt.path, typed);
            if (!created) return set_status(std::move(created.error()), true);
            expanded_dirs.insert(prompt.path);
            // Typing "a" in /w adds both /w and /w/a, so the new folder starts out expanded. Git
            // does not track empty folders, so no refresh_git follows here.
            expanded_dirs.insert(created->target);
            dir_cache.clear();
            rebuild_file_index();
            fs_prompt.reset();
            set_status(fmt::format("Created folder {}", created->relative_name), false);
            return;
        }
        case FsPromptKind::Rename: {
            auto renamed = rename_entry(prompt.path, typed);
            if (!renamed) return set_status(std::move(renamed.error()), true);
            fs_prompt.reset();
            // Nothing changed on disk, so the tabs, caches and index stay as they are and only the
            // closed prompt needs redrawing.
            if (renamed->unchanged) return notify();
            for (Tab& tab : tabs) {
                auto* editor_tab = std::get_if<EditorTab>(&tab);
                if (!editor_tab) continue;
                // Compared before the tab's path is overwritten below. When folder /w/a becomes
                // /w/b, a tab on /w/a/x.cpp moves to /w/b/x.cpp but keeps its title; only a tab on
                // the renamed entry itself takes the new name.
                const bool is_entry = path_equal(editor_tab->path, prompt.path);
                if (auto moved = path_after_rename(editor_tab->path, prompt.path, renamed->target, prompt.target_is_dir)) {
                    editor_tab->path = std::move(*moved);
                    if (is_entry) editor_tab->title = renamed->name;
                }
            }
            // erase returns how many entries it removed, so the new path is added only if the
            // folder was expanded before.
            if (prompt.target_is_dir && expanded_dirs.erase(prompt.path)) expanded_dirs.insert(renamed->target);
            dir_cache.clear();
            rebuild_file_index();
            refresh_git();
            set_status(fmt::format("Renamed to {}", renamed->name), false);
            return;
        }
        case FsPromptKind::Delete: {
            auto deleted = delete_entry(prompt.path, prompt.target_is_dir);
            if (!deleted) return set_status(std::move(deleted.error()), true);
            // Reached only after the delete has succeeded; a failed one leaves every tab open.
            for (std::size_t i = 0; i < tabs.size();) {
                const auto* editor_tab = std::get_if<EditorTab>(&tabs[i]);
                if (editor_tab && removed_by_delete(editor_tab->path, prompt.path, prompt.target_is_dir))
                    close_tab(i);  // the next tab moves into position i
                else
                    ++i;
            }
            // Drops the folder and everything below it, so that a folder made later under the same
            // name does not start out expanded.
            if (prompt.target_is_dir)
                std::erase_if(expanded_dirs, [&](const std::filesystem::path& dir) { return is_at_or_below(dir, prompt.path); });
            dir_cache.clear();
            rebuild_file_index();
            refresh_git();
            fs_prompt.reset();
            set_status(fmt::format("Deleted {}", *deleted), false);
            return;
        }
    }
}

void KeltoAppView::cancel_fs_prompt() {
    fs_prompt.reset();
    notify();
}

// There is no check of the prompt's kind here, so unlike Enter in the input this can carry out a
// delete.
void KeltoAppView::explorer_action() { submit_fs_prompt(); }

void KeltoAppView::on_fs_prompt_input(InputEvent event) {
    // Deleting needs the confirm button: Enter left in the hidden input must never do it.
    if (event != InputEvent::Enter || !fs_prompt || fs_prompt->kind == FsPromptKind::Delete) return;
    submit_fs_prompt();
}

void KeltoAppView::render_fs_prompt() {
    ModalLayer& layer = layout_->layers->file_prompt();
    if (!fs_prompt) {
        // Hiding here and opening below happen only when the layer is not already in that state,
        // so repeated frames with the same prompt do not reopen it.
        if (!layer.isHidden()) layer.hide();
        return;
    }
    const bool delete_prompt = fs_prompt->kind == FsPromptKind::Delete;
    // The card is filled before the layer opens, so it does not appear with the text of the prompt
    // before it.
    fs_prompt_card(*this, *layout_->layers).show_prompt(
        card_state(*fs_prompt, delete_prompt ? std::string() : workspace_relative_path(fs_prompt->path)));
    if (!layer.is_open()) layer.open();
}

}  // namespace kelto
