/*
 * Sorts two kinds of input into highlight kinds: the capture names of highlight queries and the
 * lines of a unified diff. A capture name is looked up in a fixed table, first whole and then with
 * one dotted part less each time, until an entry fits or nothing is left. A diff line is tested
 * against fixed prefixes, the longer headers before the single signs. An unknown capture name
 * gives no kind, while an unknown diff line gives Plain. Neither function keeps state between
 * calls.
 */
#include "kelto-text/highlight_kind.hpp"

#include <array>
#include <utility>

namespace kelto {

namespace {

using Entry = std::pair<std::string_view, HighlightKind>;

// Capture names used by the shipped highlight queries, grouped into the kinds the theme colours.
constexpr std::array kCaptureKinds = {
    Entry{"keyword", HighlightKind::Keyword},
    Entry{"conditional", HighlightKind::Keyword},
    Entry{"repeat", HighlightKind::Keyword},
    Entry{"exception", HighlightKind::Keyword},
    Entry{"include", HighlightKind::Keyword},
    Entry{"import", HighlightKind::Keyword},
    Entry{"storageclass", HighlightKind::Keyword},
    Entry{"charset", HighlightKind::Keyword},
    Entry{"media", HighlightKind::Keyword},
    Entry{"keyframes", HighlightKind::Keyword},
    Entry{"supports", HighlightKind::Keyword},
    Entry{"type", HighlightKind::Type},
    Entry{"constructor", HighlightKind::Type},
    Entry{"namespace", HighlightKind::Type},
    Entry{"module", HighlightKind::Type},
    Entry{"label", HighlightKind::Type},
    Entry{"function", HighlightKind::Function},
    Entry{"method", HighlightKind::Function},
    Entry{"string", HighlightKind::String},
    Entry{"string.escape", HighlightKind::Escape},
    Entry{"string.special", HighlightKind::Escape},
    Entry{"string.special.key", HighlightKind::Property},
    Entry{"escape", HighlightKind::Escape},
    Entry{"character", HighlightKind::String},
    Entry{"number", HighlightKind::Number},
    Entry{"float", HighlightKind::Number},
    Entry{"boolean", HighlightKind::Number},
    Entry{"constant", HighlightKind::Number},
    Entry{"comment", HighlightKind::Comment},
    Entry{"property", HighlightKind::Property},
    Entry{"field", HighlightKind::Property},
    Entry{"attribute", HighlightKind::Attribute},
    Entry{"tag", HighlightKind::Tag},
    Entry{"variable", HighlightKind::Plain},
    Entry{"parameter", HighlightKind::Plain},
    Entry{"variable.builtin", HighlightKind::VariableBuiltin},
    Entry{"operator", HighlightKind::Operator},
    Entry{"punctuation", HighlightKind::Punctuation},
    Entry{"punctuation.special", HighlightKind::Escape},
    Entry{"embedded", HighlightKind::Plain},
    Entry{"none", HighlightKind::Plain},
    Entry{"text.title", HighlightKind::Heading},
    Entry{"text.strong", HighlightKind::Emphasis},
    Entry{"text.emphasis", HighlightKind::Emphasis},
    Entry{"text.uri", HighlightKind::Link},
    Entry{"text.reference", HighlightKind::Link},
    Entry{"text.literal", HighlightKind::String},
};

// Compares whole names, so a dotted entry can differ from its parent: "string.special.key" is a
// Property although "string.special" is an Escape and "string" a String.
std::optional<HighlightKind> exact_kind(std::string_view name) {
    for (const auto& [capture, kind] : kCaptureKinds) {
        if (capture == name) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<HighlightKind> highlight_kind_for_capture(std::string_view name) {
    while (!name.empty()) {
        // The longest form is tried first. "string.special.path" misses, then "string.special"
        // gives Escape before "string" could give String.
        if (auto kind = exact_kind(name)) {
            return kind;
        }
        std::size_t dot = name.rfind('.');
        // A name with no dot left becomes empty, which ends the loop, so an unknown name such as
        // "foo" gives no kind after one lookup.
        name = dot == std::string_view::npos ? std::string_view{} : name.substr(0, dot);
    }
    return std::nullopt;
}

HighlightKind diff_line_kind(std::string_view line) {
    constexpr std::array kHeaders = {"diff ", "index ", "--- ", "+++ ", "new file", "deleted file",
                                     "similarity", "rename ", "old mode", "new mode", "Binary files"};
    // Headers have to be tested before the single signs, or "--- a/x" would count as a removed
    // line and "+++ b/x" as an added one. The blank in "--- " keeps a removed line such as "---x"
    // out of this list.
    for (std::string_view header : kHeaders) {
        if (line.starts_with(header)) {
            return HighlightKind::DiffHeader;
        }
    }
    if (line.starts_with("@@")) {
        return HighlightKind::DiffHunk;
    }
    if (line.starts_with('+')) {
        return HighlightKind::DiffAdded;
    }
    if (line.starts_with('-')) {
        return HighlightKind::DiffRemoved;
    }
    return HighlightKind::Plain;
}

}  // namespace kelto
