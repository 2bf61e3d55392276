#pragma once
// The grammars and highlight queries compiled into the kit, by the language ids that document
// loading assigns.

#include <stop_token>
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

// Compiles every language's queries now (a few to tens of milliseconds each), so that opening a
// file later finds them ready; meant for a worker thread at start-up. Stops between languages
// once a stop is requested. A language asked for meanwhile waits for its own compile only.
void compile_syntax_languages(std::stop_token stop);

}  // namespace kelto
