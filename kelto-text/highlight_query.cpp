/*
 * Compiles a tree-sitter query and runs it over a syntax tree to gather ranges with a highlight
 * kind. The constructor resolves each capture name to its kind and sorts the predicates by
 * pattern, so that collect has just lookups left to do. For each match collect asks holds whether
 * the predicates agree, then appends the captures that have a kind, with a rank that settles
 * overlaps. When the query does not compile, the object keeps a null query and an error text, and
 * collect adds nothing.
 */
#include "kelto-text/highlight_query.hpp"

#include <algorithm>
#include <optional>
#include <regex>

#include <fmt/format.h>

namespace kelto {

// One text predicate of a pattern: (#eq? @a "x"), (#match? @a "re"), (#any-of? @a "x" "y"), and
// their negations. Others (#set!, #is-not?, ...) only carry metadata and always hold.
struct HighlightQuery::Predicate {
    // Equal and AnyOf read values, EqualCapture reads other_capture, and Match reads regex; the
    // fields an operation does not use keep their defaults.
    enum class Op { Equal, EqualCapture, Match, AnyOf };
    Op op = Op::Equal;
    bool negated = false;
    std::uint32_t capture = 0;
    std::uint32_t other_capture = 0;
    std::vector<std::string> values;
    std::shared_ptr<const std::regex> regex;
};

namespace {

// The view points into memory the query owns, so it must not outlive the query. Values that are
// kept are copied into strings.
std::string_view step_text(const TSQuery* query, const TSQueryPredicateStep& step) {
    std::uint32_t length = 0;
    const char* text = ts_query_string_value_for_id(query, step.value_id, &length);
    return {text, length};
}

// The node holds byte offsets, not text, so the buffer must have the same content the tree was
// parsed from.
std::string node_text(TSNode node, const TextBuffer& text) {
    std::uint32_t start = ts_node_start_byte(node);
    return text.slice(start, ts_node_end_byte(node) - start);
}

}  // namespace

HighlightQuery::HighlightQuery(const TSLanguage* language, std::string_view source, PatternPrecedence precedence)
    : precedence_(precedence) {
    std::uint32_t error_offset = 0;
    TSQueryError error_type = TSQueryErrorNone;
    query_ = ts_query_new(language, source.data(), static_cast<std::uint32_t>(source.size()), &error_offset,
                          &error_type);
    if (query_ == nullptr) {
        std::size_t line = 1 + static_cast<std::size_t>(std::count(source.begin(), source.begin() + error_offset, '\n'));
        error_ = fmt::format("highlight query error {} at line {}", static_cast<int>(error_type), line);
        return;
    }

    std::uint32_t capture_count = ts_query_capture_count(query_);
    for (std::uint32_t id = 0; id < capture_count; ++id) {
        std::uint32_t length = 0;
        const char* name = ts_query_capture_name_for_id(query_, id, &length);
        // The position in this list is the capture id, so a name without a kind still takes a
        // place; skipping it would shift all later ids.
        capture_kinds_.push_back(highlight_kind_for_capture({name, length}));
    }

    std::uint32_t pattern_count = ts_query_pattern_count(query_);
    // A pattern without predicates keeps an empty list, which holds() takes as satisfied.
    predicates_.resize(pattern_count);
    for (std::uint32_t pattern = 0; pattern < pattern_count; ++pattern) {
        std::uint32_t step_count = 0;
        const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query_, pattern, &step_count);
        std::vector<TSQueryPredicateStep> current;
        for (std::uint32_t i = 0; i < step_count; ++i) {
            // Tree-sitter hands over all predicates of a pattern as one flat list, each closed by
            // a Done step. (#eq? @a "x") arrives as the string "eq?", the capture a, the string
            // "x", then Done.
            if (steps[i].type != TSQueryPredicateStepTypeDone) {
                current.push_back(steps[i]);
                continue;
            }
            // Makes current[2] valid below. A predicate that is shorter or does not start with a
            // capture, such as (#set! "k" "v"), is dropped and so puts no condition on the match.
            if (current.size() < 3 || current[0].type != TSQueryPredicateStepTypeString ||
                current[1].type != TSQueryPredicateStepTypeCapture) {
                current.clear();
                continue;
            }
            std::string_view name = step_text(query_, current[0]);
            Predicate predicate;
            // "not-eq?" is stored as "eq?" with negated set, so each operation needs one branch
            // for both forms.
            predicate.negated = name.starts_with("not-");
            if (predicate.negated) {
                name.remove_prefix(4);
            }
            predicate.capture = current[1].value_id;
            bool known = true;
            // Has to come before the plain "eq?" branch: the value id of a capture step numbers a
            // capture, not a string, and step_text would look it up in the wrong table.
            if (name == "eq?" && current[2].type == TSQueryPredicateStepTypeCapture) {
                predicate.op = Predicate::Op::EqualCapture;
                predicate.other_capture = current[2].value_id;
            } else if (name == "eq?") {
                predicate.op = Predicate::Op::Equal;
                predicate.values.emplace_back(step_text(query_, current[2]));
            } else if (name == "match?") {
                predicate.op = Predicate::Op::Match;
                // Catching the error here keeps the rest of the query usable when one regular
                // expression does not compile.
                try {
                    predicate.regex = std::make_shared<const std::regex>(std::string(step_text(query_, current[2])),
                                                                         std::regex::ECMAScript | std::regex::optimize);
                } catch (const std::regex_error&) {
                    predicate.regex = nullptr;  // an unreadable pattern never matches
                }
            } else if (name == "any-of?") {
                predicate.op = Predicate::Op::AnyOf;
                for (std::size_t k = 2; k < current.size(); ++k) {
                    predicate.values.emplace_back(step_text(query_, current[k]));
                }
            } else {
                known = false;
            }
            if (known) {
                predicates_[pattern].push_back(std::move(predicate));
            }
            current.clear();
        }
    }
}

HighlightQuery::~HighlightQuery() {
    if (query_ != nullptr) {
        ts_query_delete(query_);
    }
}

// Each node in the match that carries the predicate's capture is tested, and one failure rejects
// the match. A predicate whose capture is absent from the match tests nothing and so holds.
bool HighlightQuery::holds(const TSQueryMatch& match, const TextBuffer& text) const {
    for (const Predicate& predicate : predicates_[match.pattern_index]) {
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index != predicate.capture) {
                continue;
            }
            std::string value = node_text(match.captures[i].node, text);
            bool result = false;
            switch (predicate.op) {
                case Predicate::Op::Equal:
                    result = value == predicate.values.front();
                    break;
                case Predicate::Op::EqualCapture:
                    // If the other capture is absent from the match, the result stays false: "eq?"
                    // then rejects the match and "not-eq?" accepts it.
                    for (std::uint16_t j = 0; j < match.capture_count; ++j) {
                        if (match.captures[j].index == predicate.other_capture) {
                            result = value == node_text(match.captures[j].node, text);
                        }
                    }
                    break;
                case Predicate::Op::Match:
                    // The search finds the expression anywhere in the text, so a query that means
                    // the whole text needs ^ and $. A null regex gives false, which lets a negated
                    // predicate hold.
                    result = predicate.regex != nullptr && std::regex_search(value, *predicate.regex);
                    break;
                case Predicate::Op::AnyOf:
                    result = std::find(predicate.values.begin(), predicate.values.end(), value) != predicate.values.end();
                    break;
            }
            // Rejects in two cases: a plain predicate that came out false and a negated one that
            // came out true.
            if (result == predicate.negated) {
                return false;
            }
        }
    }
    return true;
}

void HighlightQuery::collect(TSNode root, std::size_t start, std::size_t end, const TextBuffer& text,
                             std::vector<HighlightCapture>& out) const {
    if (query_ == nullptr) {
        return;
    }
    TSQueryCursor* cursor = ts_query_cursor_new();
    // The range picks matches that touch it but does not cut their nodes, so the captures appended
    // below can begin before start or finish after end.
    ts_query_cursor_set_byte_range(cursor, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end));
    ts_query_cursor_exec(cursor, query_, root);
    const std::uint32_t last_pattern = ts_query_pattern_count(query_) - 1;
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor, &match)) {
        if (!holds(match, text)) {
            continue;
        }
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            const TSQueryCapture& capture = match.captures[i];
            if (auto kind = capture_kinds_[capture.index]) {
                // Turns both precedences into one rule, higher rank wins. With five patterns,
                // pattern 1 gets rank 1 under LaterWins and 4 - 1 = 3 under EarlierWins.
                std::uint32_t rank = precedence_ == PatternPrecedence::LaterWins ? match.pattern_index
                                                                                 : last_pattern - match.pattern_index;
                out.push_back({ts_node_start_byte(capture.node), ts_node_end_byte(capture.node), rank, *kind});
            }
        }
    }
    // The cursor is freed by hand, so any early return added to the loop must free it too.
    ts_query_cursor_delete(cursor);
}

}  // namespace kelto
