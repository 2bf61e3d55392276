#pragma once
// The records of the panels that the main view holds. Each holds what the frame reads of it;
// the panels that own them add the rest.

#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace kelto {

struct EditorTab {
    std::uint64_t id = 0;
    std::string title;
    bool dirty = false;
    std::string language_id;
    bool crlf = false;
    // 0-based position of the editor's cursor.
    std::size_t cursor_line = 0;
    std::size_t cursor_column = 0;
};

struct FileDiffTab {
    std::uint64_t id = 0;
    std::string title;
    bool diff_unified = true;
};

struct CommitDiffTab {
    std::uint64_t id = 0;
    std::string title;
    bool diff_unified = true;
};

using Tab = std::variant<EditorTab, FileDiffTab, CommitDiffTab>;

struct TerminalTab {
    std::uint64_t id = 0;
    std::string title;
};

struct WorkspaceFile {
    std::filesystem::path path;
};

struct SearchHit {
    std::filesystem::path path;
    std::size_t line = 0;  // 1-based
};

struct EntryMenu {
    std::filesystem::path path;
    bool is_dir = false;
    bool is_root = false;
    QPoint position;
};
struct RepoMenu {
    std::filesystem::path repo;
    QPoint position;
};
using ContextMenu = std::variant<EntryMenu, RepoMenu>;

enum class FsPromptKind : std::uint8_t { NewFile, NewFolder, Rename, Delete };

struct FsPrompt {
    FsPromptKind kind = FsPromptKind::NewFile;
    // The folder to create in, or the target of a rename or delete.
    std::filesystem::path path;
    bool target_is_dir = false;
};

}  // namespace kelto
