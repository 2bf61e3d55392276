#pragma once
// The process's log: one line per record on standard error, filtered by logger name.
// The filter comes from "SPDLOG_LEVEL" ("info", "kelto=debug,qt=warn", "off,kelto=trace"); when that
// is absent or unusable, the "kelto" logger writes from info up. Qt's own warnings and errors
// ("qt", from warn up) are logged unless a directive says otherwise: they tell why it cannot start.

#include <spdlog/common.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelto {

struct LogFilter {
    std::optional<spdlog::level::level_enum> global;  // a bare level applies to every logger
    std::map<std::string, spdlog::level::level_enum, std::less<>> by_logger;

    spdlog::level::level_enum level_for(std::string_view logger) const;
};

// Nothing when a directive is malformed or names no level. An empty text is a filter with no directives.
std::optional<LogFilter> parse_log_filter(std::string_view text);

// The filter from the environment's value, or "kelto=info" when it is absent, not UTF-8 or unusable.
LogFilter log_filter_from_env(const char* value);

// Installs the "kelto" logger as the default and sends Qt's own messages to the "qt" logger. A
// fatal one ends the program with status 1 once it is written, instead of an abort.
// Colour escapes are left out when `no_color` holds a non-empty value.
void install_logging(const LogFilter& filter, const char* no_color);

}  // namespace kelto
