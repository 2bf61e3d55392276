/*
 * Finds the grammar and compiled highlight queries for a language id. A constant table pairs each
 * id with a function that compiles on its first call and returns the same object from then on. A
 * lookup calls one of these functions, and the warm-up calls them in table order. Both reach the
 * same static objects, so work done by one is there for the other, and neither needs a lock of its
 * own.
 */
#include "kelto-text/syntax_languages.hpp"

#include <array>

extern "C" {
// C linkage keeps these names unmangled, so each has to match the symbol its grammar library
// exports.
const TSLanguage* tree_sitter_c_sharp(void);
const TSLanguage* tree_sitter_css(void);
const TSLanguage* tree_sitter_html(void);
const TSLanguage* tree_sitter_javascript(void);
const TSLanguage* tree_sitter_json(void);
const TSLanguage* tree_sitter_markdown(void);
const TSLanguage* tree_sitter_markdown_inline(void);
const TSLanguage* tree_sitter_php(void);
const TSLanguage* tree_sitter_rust(void);
const TSLanguage* tree_sitter_sql(void);
const TSLanguage* tree_sitter_toml(void);
const TSLanguage* tree_sitter_tsx(void);
const TSLanguage* tree_sitter_typescript(void);
const TSLanguage* tree_sitter_yaml(void);
}

namespace kelto::embedded {
// Each grammar's highlight queries, embedded at build time (see kelto-kit/CMakeLists.txt).
extern const char csharp_highlights[];
// The arrays have no size here and reach the query as plain pointers, so each must end in a zero
// byte for its length to be found.
extern const char css_highlights[];
extern const char html_highlights[];
extern const char javascript_highlights[];
extern const char json_highlights[];
extern const char markdown_highlights[];
extern const char markdown_inline_highlights[];
extern const char php_highlights[];
extern const char rust_highlights[];
extern const char sql_highlights[];
extern const char toml_highlights[];
extern const char tsx_highlights[];
extern const char typescript_highlights[];
extern const char yaml_highlights[];
}  // namespace kelto::embedded

namespace kelto {

namespace {

using GrammarFunction = const TSLanguage* (*)();

// Compiled once per language, on first use, and immutable afterwards.
template <GrammarFunction Grammar, const char* Query, PatternPrecedence Precedence = PatternPrecedence::LaterWins>
const SyntaxLanguage* compiled() {
    // Each set of template arguments has its own statics. The language initialises them once, and
    // a second thread arriving meanwhile waits. The query comes first because the language below
    // stores its address.
    static const HighlightQuery query(Grammar(), Query, Precedence);
    static const SyntaxLanguage language{Grammar(), &query};
    return &language;
}

// Markdown needs two grammars, which the template does not cover. The first call compiles both
// queries.
const SyntaxLanguage* compiled_markdown() {
    static const HighlightQuery block(tree_sitter_markdown(), embedded::markdown_highlights);
    static const HighlightQuery inlines(tree_sitter_markdown_inline(), embedded::markdown_inline_highlights);
    static const SyntaxLanguage language{tree_sitter_markdown(), &block, tree_sitter_markdown_inline(), &inlines};
    return &language;
}

// Holding a function instead of a finished language means that building the table compiles
// nothing.
struct Entry {
    std::string_view id;
    const SyntaxLanguage* (*get)();
};

constexpr std::array kLanguages = {
    Entry{"csharp", &compiled<tree_sitter_c_sharp, embedded::csharp_highlights>},
    Entry{"css", &compiled<tree_sitter_css, embedded::css_highlights>},
    Entry{"html", &compiled<tree_sitter_html, embedded::html_highlights>},
    Entry{"javascript", &compiled<tree_sitter_javascript, embedded::javascript_highlights>},
    Entry{"json", &compiled<tree_sitter_json, embedded::json_highlights, PatternPrecedence::EarlierWins>},
    Entry{"markdown", &compiled_markdown},
    Entry{"php", &compiled<tree_sitter_php, embedded::php_highlights, PatternPrecedence::EarlierWins>},
    Entry{"rust", &compiled<tree_sitter_rust, embedded::rust_highlights, PatternPrecedence::EarlierWins>},
    Entry{"sql", &compiled<tree_sitter_sql, embedded::sql_highlights>},
    Entry{"toml", &compiled<tree_sitter_toml, embedded::toml_highlights>},
    Entry{"tsx", &compiled<tree_sitter_tsx, embedded::tsx_highlights>},
    Entry{"typescript", &compiled<tree_sitter_typescript, embedded::typescript_highlights>},
    Entry{"yaml", &compiled<tree_sitter_yaml, embedded::yaml_highlights>},
};

}  // namespace

// Ids are compared exactly, so "Rust" gives null. A result that is not null does not prove that
// the query compiled; its valid() tells that.
const SyntaxLanguage* find_syntax_language(std::string_view id) {
    for (const Entry& entry : kLanguages) {
        if (entry.id == id) {
            return entry.get();
        }
    }
    return nullptr;
}

void compile_syntax_languages(std::stop_token stop) {
    for (const Entry& entry : kLanguages) {
        // A compile already under way runs to its end, so whoever waits for the worker may wait
        // for one more language.
        if (stop.stop_requested()) {
            return;
        }
        // The result can be dropped because the statics behind the call keep it.
        entry.get();
    }
}

}  // namespace kelto
