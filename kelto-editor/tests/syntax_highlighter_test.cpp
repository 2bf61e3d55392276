#include "kelto-editor/syntax_highlighter.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kelto {
namespace {

// The kind that covers the first occurrence of a word, Plain when none does.
HighlightKind kind_of(const SyntaxHighlighter& highlighter, const TextBuffer& buffer, std::string_view word) {
    std::size_t at = buffer.text().find(word);
    EXPECT_NE(at, std::string::npos) << word;
    for (const StyleSpan& span : highlighter.spans(0, buffer.size())) {
        if (span.start <= at && at + word.size() <= span.end) {
            return span.kind;
        }
    }
    return HighlightKind::Plain;
}

struct Expectation {
    std::string_view word;
    HighlightKind kind;
};

struct Sample {
    std::string_view language;
    std::string_view text;
    std::vector<Expectation> expected;
};

TEST(SyntaxHighlighter, GrammarsCaptureTheirSnippets) {
    const std::vector<Sample> samples = {
        {"rust", "// note\nfn main() { let s = \"hi\"; println!(\"{}\", 42); }\n",
         {{"fn", HighlightKind::Keyword}, {"main", HighlightKind::Function}, {"\"hi\"", HighlightKind::String},
          {"// note", HighlightKind::Comment}, {"42", HighlightKind::Number}}},
        {"typescript", "interface Point { x: number }\nconst p: Point = load('a');\n",
         {{"interface", HighlightKind::Keyword}, {"number", HighlightKind::Type}, {"'a'", HighlightKind::String},
          {"load", HighlightKind::Function}}},
        {"tsx", "const a = <div className=\"x\">hi</div>;\n", {{"const", HighlightKind::Keyword}, {"div", HighlightKind::Tag}}},
        {"javascript", "function f() { return 1; }\n", {{"function", HighlightKind::Keyword}, {"1", HighlightKind::Number}}},
        {"json", "{\"key\": true}\n", {{"\"key\"", HighlightKind::Property}}},
        {"csharp", "class A { void M() { } }\n", {{"class", HighlightKind::Keyword}}},
        {"css", "a { color: red; }\n", {{"color", HighlightKind::Property}}},
        {"html", "<p class=\"x\">t</p>\n", {{"p", HighlightKind::Tag}, {"class", HighlightKind::Attribute}}},
        {"php", "<?php echo \"x\"; ?>\n", {{"echo", HighlightKind::Keyword}}},
        {"sql", "SELECT a FROM t;\n", {{"SELECT", HighlightKind::Keyword}}},
        {"toml", "[table]\nkey = \"v\"\n", {{"\"v\"", HighlightKind::String}}},
        {"yaml", "key: 12\n", {{"key", HighlightKind::Property}, {"12", HighlightKind::Number}}},
        {"markdown", "# Title\n\nSome `code` here.\n", {{"Title", HighlightKind::Heading}, {"code", HighlightKind::String}}},
        {"diff", "@@ -1 +1 @@\n-old\n+new\n", {{"-old", HighlightKind::DiffRemoved}, {"+new", HighlightKind::DiffAdded}}},
        {"bash", "echo \"plain\"\n", {{"echo", HighlightKind::Plain}}},
        {"text", "fn main() {}\n", {{"fn", HighlightKind::Plain}}},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.language);
        TextBuffer buffer{std::string(sample.text)};
        SyntaxHighlighter highlighter(sample.language, buffer);
        highlighter.finish_parsing();
        for (const Expectation& expected : sample.expected) {
            EXPECT_EQ(kind_of(highlighter, buffer, expected.word), expected.kind) << expected.word;
        }
    }
}

TEST(SyntaxHighlighter, EveryGrammarFitsTheRuntimeAndItsQueryCompiles) {
    for (std::string_view id : {"csharp", "css", "html", "javascript", "json", "markdown", "php", "rust", "sql", "toml",
                                "tsx", "typescript", "yaml"}) {
        const SyntaxLanguage* language = find_syntax_language(id);
        ASSERT_NE(language, nullptr) << id;
        for (const TSLanguage* grammar : {language->grammar, language->inline_grammar}) {
            if (grammar != nullptr) {
                EXPECT_GE(ts_language_abi_version(grammar), TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION) << id;
                EXPECT_LE(ts_language_abi_version(grammar), TREE_SITTER_LANGUAGE_VERSION) << id;
            }
        }
        EXPECT_EQ(language->highlights->error(), "") << id;
        if (language->inline_highlights != nullptr) {
            EXPECT_EQ(language->inline_highlights->error(), "") << id;
        }
    }
    for (std::string_view id : {"bash", "powershell", "text", "diff"}) {
        EXPECT_EQ(find_syntax_language(id), nullptr) << id;
    }
}

TEST(SyntaxHighlighter, EditsReparseIncrementally) {
    TextBuffer buffer("fn a() {}\n");
    SyntaxHighlighter highlighter("rust", buffer);
    int changes = 0;
    QObject::connect(&highlighter, &SyntaxHighlighter::highlighting_changed, [&] { ++changes; });
    highlighter.finish_parsing();

    // Turning the line into a comment restyles it once the scheduled re-parse ran.
    highlighter.edited(buffer.replace(0, 0, "// "));
    EXPECT_TRUE(highlighter.parsing());
    for (int i = 0; i < 100 && highlighter.parsing(); ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(highlighter.parsing());
    EXPECT_GE(changes, 1);
    EXPECT_EQ(kind_of(highlighter, buffer, "fn"), HighlightKind::Comment);
}

TEST(SyntaxHighlighter, SpansAreOrderedClippedAndDisjoint) {
    TextBuffer buffer("fn main() { let value = \"text\"; }\n");
    SyntaxHighlighter highlighter("rust", buffer);
    highlighter.finish_parsing();
    auto spans = highlighter.spans(5, 27);
    ASSERT_FALSE(spans.empty());
    std::size_t previous_end = 5;
    for (const StyleSpan& span : spans) {
        EXPECT_GE(span.start, previous_end);
        EXPECT_LT(span.start, span.end);
        previous_end = span.end;
    }
    EXPECT_LE(previous_end, 27u);
}

}  // namespace
}  // namespace kelto
