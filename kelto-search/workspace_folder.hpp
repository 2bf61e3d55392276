#pragma once
// The part of a workspace folder that the walks read: its display name and its path.

#include <filesystem>
#include <string>

namespace kelto {

struct WorkspaceFolder {
    std::string name;
    std::filesystem::path path;
};

}  // namespace kelto
