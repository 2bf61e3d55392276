#pragma once
// The command palette's filter: which rows of the command table a typed query keeps.

#include "kelto-ui/shell/commands.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kelto {

// The query as the filter compares it: trimmed of Unicode white space, ASCII letters lowered.
std::string prepare_palette_query(std::string_view query);

// The rows, in table order, whose title or category (ASCII letters lowered) holds the prepared
// query; every row for an empty one. Ids and shortcuts are never searched.
std::vector<const CommandSpec*> filter_palette_commands(std::string_view prepared_query);

}  // namespace kelto
