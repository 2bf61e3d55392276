/*
 * Runs a table of paths through detect_language and compares the ids. No file is created, because
 * the name alone decides. Besides plain extensions the rows cover upper case, whole-name rules,
 * leading and trailing dots, trailing separators and bytes that are not valid Unicode.
 */
#include "kelto-documents/language.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

TEST(DetectLanguage, FollowsFileNameRulesThenTheExtension) {
    // The last extension decides: "types.d.ts" counts as "ts" and "archive.tar.gz" as the unknown
    // "gz". ".bashrc" has no extension, while "..rs" has ".rs", because its last dot is not the
    // first character.
    const std::pair<const char*, const char*> cases[] = {
        {"CARGO.TOML", "toml"},          {"/src/Cargo.lock", "toml"},     {"team.code-workspace", "json"},
        {"x.SUBLIME-PROJECT", "json"},   {"README.MD", "markdown"},       {"notes.markdown", "markdown"},
        {"Makefile", "text"},            {".bashrc", "text"},             {"notes.", "text"},
        {"script.PS1", "powershell"},    {"m.psm1", "powershell"},        {"x.patch", "diff"},
        {"x.diff", "diff"},              {"archive.tar.gz", "text"},      {"types.d.ts", "typescript"},
        {"a.mts", "typescript"},         {"a.cts", "typescript"},         {"App.tsx", "tsx"},
        {"a.js", "javascript"},          {"a.mjs", "javascript"},         {"a.cjs", "javascript"},
        {"a.jsx", "javascript"},         {"main.rs", "rust"},             {"P.cs", "csharp"},
        {"run.sh", "bash"},              {"rc.zsh", "bash"},              {"x.bash", "bash"},
        {"i.php", "php"},                {"i.htm", "html"},               {"i.html", "html"},
        {"s.css", "css"},                {"s.scss", "css"},               {"s.less", "css"},
        {"c.yml", "yaml"},               {"c.yaml", "yaml"},              {"c.toml", "toml"},
        {"q.sql", "sql"},                {"d.json", "json"},              {"d.jsonc", "json"},
        {"dir/..", "text"},              {"/", "text"},                   {"", "text"},
        {"bad\xFF.rs", "rust"},          {"x.r\xFF", "text"},             {"..rs", "rust"},
        {"src/main.rs/", "rust"},        {"src/Cargo.toml/.", "toml"},
    };
    // The path is printed with a failure, since every row fails on this same line.
    for (const auto& [path, language] : cases) EXPECT_EQ(detect_language(path), language) << path;
}

}  // namespace
}  // namespace kelto
