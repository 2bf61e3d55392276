/*
 * Compares a query already lowered by prepare_palette_query with lowered titles and categories,
 * and returns pointers into COMMANDS, not copies.
 */
#include "kelto-ui/search/palette_filter.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

namespace kelto {

std::string prepare_palette_query(std::string_view query) { return ascii_lowercase(text::trim(query)); }

std::vector<const CommandSpec*> filter_palette_commands(std::string_view prepared_query) {
    std::vector<const CommandSpec*> rows;
    for (const CommandSpec& command : COMMANDS) {
        // Only the table's side is lowered here, so an unprepared "Git" would match nothing.
        if (prepared_query.empty() || ascii_lowercase(command.title).find(prepared_query) != std::string::npos ||
            ascii_lowercase(command.category).find(prepared_query) != std::string::npos)
            rows.push_back(&command);
    }
    return rows;
}

}  // namespace kelto
