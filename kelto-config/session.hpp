#pragma once
// What carries over from one run to the next (`session.json`): the last workspace and the
// recently opened ones. Loading never fails: anything wrong with the file gives the defaults.

#include "kelto-platform/error.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct SessionState {
    std::optional<std::filesystem::path> last_workspace;
    std::vector<std::filesystem::path> recent_workspaces;  // newest first
    std::vector<std::filesystem::path> open_files;          // kept as read, written back unchanged

    // Makes `path` the last workspace and the newest recent one (each earlier copy removed,
    // compared component by component), keeping at most ten. Does not save.
    void remember_workspace(std::filesystem::path path);

    bool operator==(const SessionState&) const = default;
};

// The file in the configuration folder in force now.
std::filesystem::path session_path();
SessionState load_session();
SessionState read_session_file(const std::filesystem::path& path);
// The state held by a session file's bytes; the defaults when they are malformed.
SessionState parse_session(std::string_view bytes);

// Creates the parent folder and replaces the file atomically.
Status write_session_file(const std::filesystem::path& path, const SessionState& state);
// The file's exact text. A path that is not valid Unicode is left out (null for the last
// workspace), so one odd folder name does not stop every later save.
std::string render_session(const SessionState& state);

}  // namespace kelto
