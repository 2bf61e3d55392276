// Ignore files come from any repository the user opens: parsing and matching must never crash or
// run away, whatever the patterns. The input's first line is the path to match, the rest the file.

#include "kelto-search/ignore_rules.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view path = input.substr(0, newline);
    const std::string_view rules_text = newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);
    const kelto::IgnoreRules rules = kelto::IgnoreRules::parse(rules_text);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    (void)rules.match(path, name, false);
    (void)rules.match(path, name, true);
    return 0;
}
