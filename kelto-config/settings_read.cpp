// Reading settings.toml: every recognised key must hold a value of its kind, or the whole
// record falls back to the defaults.

#include "kelto-config/settings.hpp"

#include "kelto-config/toml_shield.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <toml++/toml.h>

namespace kelto {
namespace {

// Far more than any settings file needs (the ten keys stand at the top), and far less than
// what would exhaust a thread's stack in the reader.
constexpr std::size_t kMaxSettingsNesting = 64;

// Rounds to the nearest single-precision value, overflowing to infinity like a hardware narrowing
// would (a plain cast of an out-of-range double is undefined).
float narrow_to_float(double value) {
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        const double magnitude = std::fabs(value) >= 0x1.ffffffp127 ? std::numeric_limits<double>::infinity() : FLT_MAX;
        return static_cast<float>(std::copysign(magnitude, value));
    }
    return static_cast<float>(value);
}

std::optional<float> read_font_size(const toml::node& node) {
    if (const auto* i = node.as_integer()) return static_cast<float>(i->get());
    if (const auto* f = node.as_floating_point()) return narrow_to_float(f->get());
    return std::nullopt;
}

std::optional<std::uint64_t> read_unsigned(const toml::node& node) {
    const auto* i = node.as_integer();
    if (!i || i->get() < 0) return std::nullopt;
    return static_cast<std::uint64_t>(i->get());
}

std::optional<bool> read_bool(const toml::node& node) {
    if (const auto* b = node.as_boolean()) return b->get();
    return std::nullopt;
}

std::optional<std::string> read_string(const toml::node& node) {
    if (const auto* s = node.as_string()) return unshield_toml_text(s->get());
    return std::nullopt;
}

bool is_empty_container(const toml::node& node) {
    if (const auto* t = node.as_table()) return t->empty();
    if (const auto* a = node.as_array()) return a->empty();
    return false;
}

// A variant is its name as a string, or a table whose one entry is named for it and holds an
// empty table or array.
template <class E>
std::optional<E> read_variant(const toml::node& node, std::optional<E> (*from_name)(std::string_view)) {
    if (const auto* s = node.as_string()) return from_name(s->get());
    const auto* table = node.as_table();
    if (!table || table->size() != 1) return std::nullopt;
    const auto entry = table->begin();  // the entry it yields lives inside the iterator
    if (!is_empty_container(entry->second)) return std::nullopt;
    return from_name(entry->first.str());
}

template <class T>
bool assign(T& field, std::optional<T> value) {
    if (!value) return false;
    field = std::move(*value);
    return true;
}

// Sets the field named `key` from `value`; false when the value breaks the field's rule.
bool apply_entry(Settings& s, std::string_view key, const toml::node& value) {
    if (key == "font_size") return assign(s.font_size, read_font_size(value));
    if (key == "tab_size") return assign(s.tab_size, read_unsigned(value));
    if (key == "soft_wrap") return assign(s.soft_wrap, read_bool(value));
    if (key == "show_ignored_files") return assign(s.show_ignored_files, read_bool(value));
    if (key == "backend_mode") return assign(s.backend_mode, read_variant(value, &backend_mode_from_name));
    if (key == "ollama_url") return assign(s.ollama_url, read_string(value));
    if (key == "ai_model") return assign(s.ai_model, read_string(value));
    if (key == "keep_alive_secs") return assign(s.keep_alive_secs, read_unsigned(value));
    if (key == "commit_style") return assign(s.commit_style, read_variant(value, &commit_style_from_name));
    if (key == "commit_language") return assign(s.commit_language, read_variant(value, &commit_language_from_name));
    return true;  // other keys are ignored, whatever they hold
}

}  // namespace

LoadedSettings parse_settings_checked(std::string_view bytes) {
    const auto unusable = [](std::string why) { return LoadedSettings{Settings::defaults(), std::move(why)}; };
    if (!is_valid_utf8(bytes)) return unusable("not valid UTF-8");
    // A file that spells the shield's marker as an escape could not be told apart once read.
    if (spells_shield_marker(bytes)) return unusable("unsupported escape \\U000F0000");
    if (const auto line = line_nested_deeper_than(bytes, kMaxSettingsNesting))
        return unusable(fmt::format("nesting deeper than {} levels on line {}", kMaxSettingsNesting, *line));
    toml::table document;
    try {
        document = toml::parse(shield_toml_text(bytes));  // a repeated key is an error
    } catch (const toml::parse_error& error) {
        return unusable(fmt::format("syntax error on line {}", error.source().begin.line));
    }
    LoadedSettings loaded;
    for (const auto& [key, value] : document)
        if (!apply_entry(loaded.settings, key.str(), value)) return unusable(fmt::format("wrong value for {}", key.str()));
    return loaded;
}

Settings parse_settings(std::string_view bytes) { return parse_settings_checked(bytes).settings; }

}  // namespace kelto
