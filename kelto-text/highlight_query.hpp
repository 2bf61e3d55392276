#pragma once
// A grammar's highlight query, compiled once, with the text predicates it uses evaluated here
// (the tree-sitter runtime leaves them to the caller).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "kelto-text/highlight_kind.hpp"
#include "kelto-text/text_buffer.hpp"

namespace kelto {

struct HighlightCapture {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t rank = 0;  // of two captures of one node, the higher rank wins
    HighlightKind kind = HighlightKind::Plain;
};

// Which pattern wins when several capture the same node. Grammars differ: most list general rules
// first and refine them below, a few (Rust, JSON, PHP) put the special cases first.
enum class PatternPrecedence { LaterWins, EarlierWins };

class HighlightQuery {
public:
    HighlightQuery(const TSLanguage* language, std::string_view source,
                   PatternPrecedence precedence = PatternPrecedence::LaterWins);
    ~HighlightQuery();
    HighlightQuery(const HighlightQuery&) = delete;
    HighlightQuery& operator=(const HighlightQuery&) = delete;

    // Empty when the query text did not compile for its grammar.
    const std::string& error() const { return error_; }
    bool valid() const { return query_ != nullptr; }

    // Appends the captures with a kind of the nodes under root that meet [start, end).
    void collect(TSNode root, std::size_t start, std::size_t end, const TextBuffer& text,
                 std::vector<HighlightCapture>& out) const;

private:
    struct Predicate;
    bool holds(const TSQueryMatch& match, const TextBuffer& text) const;

    TSQuery* query_ = nullptr;
    PatternPrecedence precedence_;
    std::string error_;
    std::vector<std::optional<HighlightKind>> capture_kinds_;
    std::vector<std::vector<Predicate>> predicates_;  // by pattern index
};

}  // namespace kelto
