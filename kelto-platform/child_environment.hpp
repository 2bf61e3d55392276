#pragma once
// What a started child gets on POSIX: the inherited environment with extra variables, and the
// null-terminated pointer arrays that exec and spawn take.

#include <string>
#include <utility>
#include <vector>

namespace kelto {

// The current environment, with each extra variable replacing one of the same name or added.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra);

// Pointers into `texts`, followed by a null pointer; valid while `texts` is unchanged.
std::vector<char*> pointers_to(std::vector<std::string>& texts);

}  // namespace kelto
