/*
 * Builds NAME=value strings from the current environment with overrides applied, then exposes them
 * as the null-terminated pointer array that POSIX exec calls take.
 */
#ifndef _WIN32
#include "kelto-platform/child_environment.hpp"

#include <algorithm>
#include <string_view>

extern char** environ;

namespace kelto {

std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // Without an '=' the whole entry counts as the name.
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == name; });
        if (!replaced) env.emplace_back(text);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    // These pointers refer to the strings' own buffers, so texts must outlive them unchanged.
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace kelto
#endif
