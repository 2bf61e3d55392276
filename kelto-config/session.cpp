/*
 * Converts the session between its JSON file and SessionState, and maintains the list of recent
 * workspaces. Reading goes from file bytes through a UTF-8 check and a strict JSON cursor to
 * paths, and a failure along the way falls back to a default state. Writing builds the text by
 * hand and replaces the file in one step. The two directions have to agree on the field names,
 * which are spelled out separately in each.
 */
#include "kelto-config/session.hpp"

#include "kelto-config/settings.hpp"
#include "kelto-config/strict_json.hpp"
#include "kelto-platform/files.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/utf8.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace kelto {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxRecentWorkspaces = 10;
// Far beyond what the recent and open paths take; it keeps a link to a device from filling the memory.
constexpr std::size_t kMaxSessionFileBytes = 16 * 1024 * 1024;
// The position of a name here is the case number in read_state.
constexpr std::array<std::string_view, 3> kFields{"last_workspace", "recent_workspaces", "open_files"};

std::vector<fs::path> to_paths(const std::vector<std::string>& texts) {
    std::vector<fs::path> paths;
    paths.reserve(texts.size());
    for (const auto& text : texts) paths.push_back(path_from_utf8(text));
    return paths;
}

Result<SessionState> read_state(std::string_view text) {
    JsonCursor in(KELTO_TRY(read_strict_json(text)));
    // Starts from the defaults, so a field the record never delivers keeps its default value.
    SessionState state;
    KELTO_CHECK(in.read_record(kFields, [&](std::size_t field) -> Status {
        switch (field) {
            case 0:
                if (const auto last = KELTO_TRY(in.read_optional_string())) state.last_workspace = path_from_utf8(*last);
                return {};
            case 1: state.recent_workspaces = to_paths(KELTO_TRY(in.read_string_array())); return {};
            default: state.open_files = to_paths(KELTO_TRY(in.read_string_array())); return {};
        }
    }));
    return state;
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                else
                    out += c;
        }
    }
    out += '"';
}

void append_path_list(std::string& out, const std::vector<fs::path>& paths) {
    std::vector<std::string> storage;
    storage.reserve(paths.size());
    // Filtering comes before any output so that the commas count just the kept paths: of three
    // paths with the middle one not Unicode, two are written and the first alone gets a comma.
    for (const auto& p : paths)
        if (path_is_unicode(p)) storage.push_back(path_to_utf8(p));
    if (storage.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < storage.size(); ++i) {
        out += "    ";
        append_json_string(out, storage[i]);
        out += i + 1 < storage.size() ? ",\n" : "\n";
    }
    out += "  ]";
}

}  // namespace

// Taken by value, so a caller may pass an element of recent_workspaces itself: the erase below
// cannot invalidate it.
void SessionState::remember_workspace(fs::path path) {
    last_workspace = path;
    std::erase_if(recent_workspaces, [&](const fs::path& p) { return path_equal(p, path); });
    recent_workspaces.insert(recent_workspaces.begin(), std::move(path));
    // A new path added to ten makes eleven, and the oldest at the back drops off; one already
    // listed was erased first, so the count stays at ten.
    if (recent_workspaces.size() > kMaxRecentWorkspaces) recent_workspaces.resize(kMaxRecentWorkspaces);
}

fs::path session_path() { return config_dir() / "session.json"; }

SessionState load_session() { return read_session_file(session_path()); }

SessionState read_session_file(const fs::path& path) {
    const auto bytes = read_file(path, kMaxSessionFileBytes);
    // A file that cannot be read, such as a missing one on the first run, yields the default
    // state.
    return bytes ? parse_session(*bytes) : SessionState{};
}

SessionState parse_session(std::string_view bytes) {
    if (!is_valid_utf8(bytes)) return {};
    // An error late in the text also discards the fields read before it.
    return read_state(bytes).value_or(SessionState{});
}

std::string render_session(const SessionState& state) {
    std::string out = "{\n  \"last_workspace\": ";
    if (state.last_workspace && path_is_unicode(*state.last_workspace))
        append_json_string(out, path_to_utf8(*state.last_workspace));
    else
        out += "null";
    out += ",\n  \"recent_workspaces\": ";
    append_path_list(out, state.recent_workspaces);
    out += ",\n  \"open_files\": ";
    append_path_list(out, state.open_files);
    out += "\n}";
    return out;
}

Status write_session_file(const fs::path& path, const SessionState& state) {
    KELTO_CHECK(kelto::create_directories(path.parent_path()));
    return write_file_atomically(path, render_session(state));
}

}  // namespace kelto
