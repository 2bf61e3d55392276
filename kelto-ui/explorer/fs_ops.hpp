#pragma once
// The explorer prompt's changes on disk: checking the typed name, then creating, renaming or
// deleting. Each returns what changed, or the status message that refuses it (always an error).
//
// Every new entry stays inside its folder: the name is relative, made of plain parts, with no
// "..". Creating never follows or truncates an existing entry (a dangling link included), a
// rename never replaces one, and a delete removes a link itself and never follows a link inside
// a folder it removes.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelto {

// A refusal or failure, as the status line shows it.
using PromptMessage = std::string;

struct CreatedEntry {
    std::filesystem::path target;
    std::string relative_name;  // the typed name, trimmed, with "/" between its parts
};

struct RenamedEntry {
    std::filesystem::path target;
    std::string name;  // the trimmed new name
    bool unchanged = false;  // the new name is the old one: nothing was done
};

// The typed name is trimmed of Unicode white space; backslashes separate parts like "/". On
// Windows a part that Windows would store under another name, hide in part or open as a device
// ("name.", "a:b", "con.txt") is an invalid name.
std::expected<CreatedEntry, PromptMessage> create_file_in(const std::filesystem::path& folder, std::string_view typed);
std::expected<CreatedEntry, PromptMessage> create_folder_in(const std::filesystem::path& folder,
                                                            std::string_view typed);
std::expected<RenamedEntry, PromptMessage> rename_entry(const std::filesystem::path& entry, std::string_view typed);
// On success, the name the message shows: the last component, or "item" when it is not text.
std::expected<std::string, PromptMessage> delete_entry(const std::filesystem::path& entry, bool is_dir);

// The name a message gives an entry: its last component, or "item" when it has none that is text.
std::string entry_display_name(const std::filesystem::path& entry);

// Where an open file goes when `from` is renamed to `to`: the entry itself, or with a folder a
// path below it, moves along; nothing for any other path.
std::optional<std::filesystem::path> path_after_rename(const std::filesystem::path& path,
                                                       const std::filesystem::path& from,
                                                       const std::filesystem::path& to, bool is_dir);

// True when deleting the entry removes path: the entry itself, or with a folder a path below it.
bool removed_by_delete(const std::filesystem::path& path, const std::filesystem::path& entry, bool is_dir);

}  // namespace kelto
