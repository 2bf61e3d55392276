#pragma once
// The grammars and highlight queries compiled into the kit, by the language ids that document
// loading assigns.

#include <string_view>

#include <tree_sitter/api.h>

#include "kelto-text/highlight_query.hpp"

namespace kelto {

struct SyntaxLanguage {
    const TSLanguage* grammar = nullptr;
    const HighlightQuery* highlights = nullptr;
    // Markdown's inline grammar, parsed inside the block tree's inline nodes; null elsewhere.
    const TSLanguage* inline_grammar = nullptr;
    const HighlightQuery* inline_highlights = nullptr;
};

// The language for an id, its queries compiled on first use and kept for the program's life;
// null for ids without a grammar ("bash", "powershell", "text", "diff" and unknown ids).
const SyntaxLanguage* find_syntax_language(std::string_view id);

}  // namespace kelto
