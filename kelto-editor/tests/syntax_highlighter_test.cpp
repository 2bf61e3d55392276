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

// The kind of the byte at an offset, Plain when no span covers it.
HighlightKind kind_at(const SyntaxHighlighter& highlighter, std::size_t at) {
    for (const StyleSpan& span : highlighter.spans(at, at + 1)) {
        return span.kind;
    }
    return HighlightKind::Plain;
}

// Lines of Rust: "fn f0() { let x = 0; }" and so on.
std::string rust_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "fn f" + std::to_string(i) + "() { let x = " + std::to_string(i) + "; }\n";
    }
    return text;
}

using namespace std::chrono_literals;

// Limits that give a parse of the whole text no time at all, and one of what is shown this long.
HighlightLimits no_time_for_the_whole(std::chrono::milliseconds window) {
    return {.whole_base = 0ms, .whole_per_mib = 0ms, .whole_per_mib_with_errors = 0ms, .window = window};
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
    TextBuffer buffer(rust_lines(50));
    SyntaxHighlighter highlighter("rust", buffer);
    std::vector<std::pair<std::size_t, std::size_t>> changes;
    QObject::connect(&highlighter, &SyntaxHighlighter::highlighting_changed,
                     [&](std::size_t start, std::size_t end) { changes.emplace_back(start, end); });
    highlighter.reset();  // a parse without old trees: everything is new
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(std::size_t{0}, buffer.size()));

    // Turning line 20 into a comment restyles it once the scheduled re-parse ran. The parse
    // starts from the edited old tree: the new tree shares the old one's untouched nodes, and
    // only that line's syntax is reported as changed.
    std::unique_ptr<TSTree, void (*)(TSTree*)> old_tree(ts_tree_copy(highlighter.tree()), ts_tree_delete);
    const std::size_t line = buffer.line_start(20);
    highlighter.edited(buffer.replace(line, 0, "// "));
    EXPECT_TRUE(highlighter.parsing());
    for (int i = 0; i < 100 && highlighter.parsing(); ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(highlighter.parsing());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_GE(changes[1].first, line);
    EXPECT_LE(changes[1].second, buffer.line_start(21));
    EXPECT_EQ(kind_at(highlighter, line + 3), HighlightKind::Comment);
    EXPECT_EQ(kind_at(highlighter, buffer.line_start(21)), HighlightKind::Keyword);
    for (std::uint32_t item : {0u, 10u, 40u}) {
        EXPECT_EQ(ts_node_child(ts_tree_root_node(highlighter.tree()), item).id,
                  ts_node_child(ts_tree_root_node(old_tree.get()), item).id)
            << item;
    }
}

TEST(SyntaxHighlighter, AWholeParseOutOfTimeIsGivenUpAndWhatIsShownIsParsedAlone) {
    TextBuffer buffer(rust_lines(3000));
    SyntaxHighlighter highlighter("rust", buffer, no_time_for_the_whole(10s));
    highlighter.finish_parsing();
    EXPECT_TRUE(highlighter.gave_up());
    EXPECT_FALSE(highlighter.parsing());
    EXPECT_TRUE(highlighter.spans(0, buffer.size()).empty());

    // The lines on screen, in the middle of the text, are parsed with some text around them.
    const std::size_t shown_start = buffer.line_start(1500);
    const std::size_t shown_end = buffer.line_end(1540);
    highlighter.show_range(shown_start, shown_end);
    EXPECT_EQ(kind_at(highlighter, shown_start), HighlightKind::Keyword);
    EXPECT_EQ(kind_at(highlighter, shown_end - 3), HighlightKind::Punctuation);
    EXPECT_TRUE(highlighter.spans(0, buffer.line_end(100)).empty());  // far off: plain

    // An edit there is parsed when it is shown next; no whole-text parse is tried again.
    highlighter.edited(buffer.replace(shown_start, 0, "// "));
    EXPECT_FALSE(highlighter.parsing());
    highlighter.show_range(shown_start, shown_end);
    EXPECT_EQ(kind_at(highlighter, shown_start + 3), HighlightKind::Comment);
}

TEST(SyntaxHighlighter, TextThatCannotBeParsedInTimeStaysPlain) {
    TextBuffer buffer(rust_lines(3000));
    SyntaxHighlighter highlighter("rust", buffer, no_time_for_the_whole(0ms));
    highlighter.finish_parsing();
    highlighter.show_range(buffer.line_start(1500), buffer.line_end(1540));
    EXPECT_TRUE(highlighter.gave_up());
    EXPECT_TRUE(highlighter.spans(0, buffer.size()).empty());
}

TEST(SyntaxHighlighter, AParseThatMeetsSyntaxErrorsHasTheShorterBudget) {
    // No time once the grammar fails on the text, all the time it needs otherwise.
    const HighlightLimits limits{.whole_base = 0ms, .whole_per_mib = 1h, .whole_per_mib_with_errors = 0ms};
    std::string prose;
    for (int i = 0; i < 200; ++i) {
        prose += "The committee met on the morning of the " + std::to_string(i) +
                 "th and spent most of the session on the budget. Nobody\n"
                 "had expected the discussion to take so long, but every member wanted to say something about the\n"
                 "roads, the library and the new school, and the chairman let each of them speak until they were done.\n"
                 "In the afternoon it rained, the lights went out twice, and the minutes were written by hand; they\n"
                 "were typed up the next day, read aloud, corrected in three places and signed by everyone present.\n\n";
    }
    struct Case {
        std::string text;
        bool gives_up;
    };
    const Case cases[] = {{prose, true}, {rust_lines(3000), false}};
    for (const Case& c : cases) {
        TextBuffer buffer(c.text);
        SyntaxHighlighter highlighter("rust", buffer, limits);
        highlighter.finish_parsing();
        EXPECT_EQ(highlighter.gave_up(), c.gives_up) << c.text.substr(0, 20);
        EXPECT_EQ(highlighter.tree() == nullptr, c.gives_up);
    }
}

TEST(SyntaxHighlighter, ATextTooLargeForAWholeTreeIsParsedWhereItIsShown) {
    TextBuffer buffer(rust_lines(3000));
    SyntaxHighlighter highlighter("rust", buffer, {.window = 10s, .whole_tree_bytes = 1000});
    EXPECT_FALSE(highlighter.parsing());
    highlighter.finish_parsing();
    EXPECT_EQ(highlighter.tree(), nullptr);
    EXPECT_FALSE(highlighter.gave_up());

    const std::size_t shown_start = buffer.line_start(1500);
    highlighter.show_range(shown_start, buffer.line_end(1540));
    EXPECT_EQ(kind_at(highlighter, shown_start), HighlightKind::Keyword);
    // An edit is coloured by the next paint's parse, which starts from the shown part's old tree.
    highlighter.edited(buffer.replace(shown_start, 0, "// "));
    EXPECT_FALSE(highlighter.parsing());
    highlighter.show_range(shown_start, buffer.line_end(1540));
    EXPECT_EQ(kind_at(highlighter, shown_start + 3), HighlightKind::Comment);
    EXPECT_EQ(kind_at(highlighter, buffer.line_start(1501)), HighlightKind::Keyword);
}

TEST(SyntaxHighlighter, AShownPartParsedAgainAfterEditsIsColouredAsAFreshParseColoursIt) {
    // One long line of JSON, too large for a whole tree. Typing moves what is shown along with
    // the caret; the edited part is parsed again over the same bytes as before, from its edited
    // trees, and must come out as a parse of those bytes from nothing does.
    std::string json = "[";
    for (int i = 0; json.size() < 40'000; ++i) {
        json += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i) + "\",\"ok\":true},";
    }
    json += "{}]";
    const HighlightLimits limits{.window = 10s, .whole_tree_bytes = 1000};
    TextBuffer buffer(json);
    SyntaxHighlighter highlighter("json", buffer, limits);
    std::size_t shown = 20'000;
    highlighter.show_range(shown, shown + 200);
    // A string opened and closed again, a key turned into a number and back, a brace removed.
    const std::pair<std::size_t, std::string_view> typed[] = {{20'100, "\""}, {20'101, "x\""}, {20'050, "7"}, {20'060, ""}};
    for (const auto& [at, text] : typed) {
        const TextEdit edit = text.empty() ? buffer.replace(at, 1, "") : buffer.replace(at, 0, text);
        highlighter.edited(edit);
        shown += edit.new_end - edit.old_end;
        highlighter.show_range(shown, shown + 200);

        // The window reaches from 4 KiB before what was shown first to 4 KiB past it, and
        // follows the edits: a fresh highlighter shown the middle of it parses the same bytes.
        const std::size_t from = 20'000 - 4096;
        const std::size_t to = shown + 200 + 4096;
        SyntaxHighlighter fresh("json", buffer, limits);
        fresh.show_range(from + 4096, to - 4096);
        EXPECT_EQ(highlighter.spans(from, to), fresh.spans(from, to)) << at;
    }
}

TEST(SyntaxHighlighter, WhatIsShownIsColouredBeforeTheWholeTextIsParsed) {
    // A large text parses on the worker; the paint does not wait for it. The budgets are the
    // test's own and far beyond any machine's need: what is checked is the order, not the speed.
    TextBuffer buffer(rust_lines(60000));
    ASSERT_GT(buffer.size(), 1u << 20);
    ASSERT_LT(buffer.size(), HighlightLimits{}.whole_tree_bytes);
    SyntaxHighlighter highlighter("rust", buffer, {.whole_base = std::chrono::hours(1), .window = std::chrono::hours(1)});
    const std::size_t shown_end = buffer.line_end(40);
    highlighter.show_range(0, shown_end);
    EXPECT_EQ(kind_at(highlighter, 0), HighlightKind::Keyword);
    highlighter.finish_parsing();
    EXPECT_FALSE(highlighter.gave_up());
    EXPECT_EQ(kind_at(highlighter, buffer.line_start(50000)), HighlightKind::Keyword);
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
