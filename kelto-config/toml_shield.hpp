#pragma once
// The TOML reader in use reaches undefined behaviour when it asks whether certain non-ASCII
// characters (U+00A1 to U+0499 among them) are whitespace, which it does while scanning malformed
// text. The text it reads is therefore "shielded" first: every character from U+00A0 to U+FEFF is
// written as two private-use characters it handles safely, and texts taken from the parsed
// document are turned back. Keys and strings stay distinct exactly when they were.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelto {

// The shielded form of valid UTF-8 text; a leading byte-order mark is dropped.
std::string shield_toml_text(std::string_view utf8);

// The original text of a string taken from a document read in shielded form.
std::string unshield_toml_text(std::string_view shielded);

// True when the text could spell the escape marker itself through a \U escape, which would
// make unshielding ambiguous.
bool spells_shield_marker(std::string_view utf8);

// The reader also recurses once per level of nesting (each part of a dotted key or table header,
// each inline table or array), so a text nested deep enough exhausts the stack. This is the line
// (from 1) where some statement first nests deeper than `limit` levels, counting the key parts
// that lead into each inline table or array; nothing when none does. A float's point counts as a
// level too, which only ever overcounts by one.
std::optional<std::size_t> line_nested_deeper_than(std::string_view text, std::size_t limit);

}  // namespace kelto
