#pragma once
// What a highlighted stretch of text is, independent of any grammar's capture names.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelto {

enum class HighlightKind : std::uint8_t {
    Plain,
    Keyword,
    Type,
    Function,
    String,
    Escape,
    Number,
    Comment,
    Property,
    Attribute,
    Tag,
    VariableBuiltin,
    Operator,
    Punctuation,
    Heading,
    Emphasis,
    Link,
    DiffHeader,
    DiffHunk,
    DiffAdded,
    DiffRemoved,
};

// A styled byte range of the text, end exclusive.
struct StyleSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    HighlightKind kind = HighlightKind::Plain;
    friend bool operator==(const StyleSpan&, const StyleSpan&) = default;
};

// The kind for a highlight-query capture name such as "function.method.builtin": the longest
// dotted prefix that names a kind decides. Names without a kind give nothing and are ignored.
std::optional<HighlightKind> highlight_kind_for_capture(std::string_view name);

// The kind for one line of a unified diff, by its leading characters.
HighlightKind diff_line_kind(std::string_view line);

}  // namespace kelto
