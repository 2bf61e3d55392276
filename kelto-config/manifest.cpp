/*
 * Parses a workspace manifest from strict JSON into raw folder entries, using one cursor that the
 * nested readers advance in turn. An error at any depth ends the parse, so no partly filled
 * manifest is returned.
 */
#include "kelto-config/strict_json.hpp"
#include "kelto-config/workspace.hpp"

#include <array>

namespace kelto {
namespace {

// The callbacks receive a position in these arrays, so reordering the names means changing the
// field tests too.
constexpr std::array<std::string_view, 2> kManifestFields{"name", "folders"};
constexpr std::array<std::string_view, 2> kFolderFields{"path", "name"};

Result<RawWorkspaceFolder> read_folder(JsonCursor& in) {
    // Optional so that a missing path can be told from an empty string, which passes the check
    // below.
    std::optional<std::string> path;
    RawWorkspaceFolder folder;
    KELTO_CHECK(in.read_record(kFolderFields, [&](std::size_t field) -> Status {
        if (field == 0)
            path = KELTO_TRY(in.read_string());
        else
            folder.name = KELTO_TRY(in.read_optional_string());
        return {};
    }));
    if (!path) return fail("missing field `path`");
    folder.path = std::move(*path);
    return folder;
}

}  // namespace

Result<RawWorkspaceManifest> parse_workspace_manifest(std::string_view json_text) {
    JsonCursor in(KELTO_TRY(read_strict_json(json_text)));
    RawWorkspaceManifest manifest;
    KELTO_CHECK(in.read_record(kManifestFields, [&](std::size_t field) -> Status {
        if (field == 0) {
            manifest.name = KELTO_TRY(in.read_optional_string());
            return {};
        }
        return in.read_array([&]() -> Status {
            manifest.folders.push_back(KELTO_TRY(read_folder(in)));
            return {};
        });
    }));
    return manifest;
}

}  // namespace kelto
