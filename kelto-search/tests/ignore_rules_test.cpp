#include "kelto-search/ignore_rules.hpp"

#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelto {
namespace {

struct RuleCase {
    const char* rules;
    const char* path;
    bool is_dir;
    IgnoreMatch expected;
};

std::string_view last_component(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

constexpr auto None = IgnoreMatch::None;
constexpr auto Ignore = IgnoreMatch::Ignore;
constexpr auto Whitelist = IgnoreMatch::Whitelist;

TEST(IgnoreRules, PatternSemantics) {
    const RuleCase cases[] = {
        // A name without "/" matches at any depth; names are case-sensitive.
        {"foo", "foo", false, Ignore},
        {"foo", "a/b/foo", true, Ignore},
        {"foo", "foobar", false, None},
        {"Foo", "foo", false, None},
        // Trailing "/" is for folders only.
        {"out/", "out", true, Ignore},
        {"out/", "out", false, None},
        {"out/", "a/out", true, Ignore},
        // A "/" at the start or in the middle anchors to the file's folder.
        {"/top", "top", false, Ignore},
        {"/top", "a/top", false, None},
        {"a/b", "a/b", false, Ignore},
        {"a/b", "x/a/b", false, None},
        {"doc/*.txt", "doc/x.txt", false, Ignore},
        {"doc/*.txt", "doc/sub/x.txt", false, None},
        // Wildcards.
        {"*.log", "x.log", false, Ignore},
        {"*.log", "a/b/x.log", false, Ignore},
        {"*.log", ".log", false, Ignore},
        {"*.log", "x.logs", false, None},
        {"*.tar.gz", "a.tar.gz", false, Ignore},
        {"f?o", "fxo", false, Ignore},
        {"f?o", "fo", false, None},
        {"a?b", "a/b", false, None},
        {"*", "anything", true, Ignore},
        {"te*st*", "t/est", false, None},
        // "**" across folders.
        {"**/gen", "gen", true, Ignore},
        {"**/gen", "a/b/gen", true, Ignore},
        {"a/**/b", "a/b", false, Ignore},
        {"a/**/b", "a/x/y/b", false, Ignore},
        {"a/**/b", "a/xb", false, None},
        {"a/**", "a/x/y", false, Ignore},
        {"a/**", "a", true, None},
        {"a**b", "a/b", false, None},
        {"a**b", "axxb", false, Ignore},
        // Character classes.
        {"[abc]x", "bx", false, Ignore},
        {"[abc]x", "dx", false, None},
        {"[!abc]x", "dx", false, Ignore},
        {"[^abc]x", "ax", false, None},
        {"[a-c]", "b", false, Ignore},
        {"[]]", "]", false, Ignore},
        {"[[:digit:]]*", "1abc", false, Ignore},
        {"[[:digit:]]*", "abc", false, None},
        {"[abc", "a", false, None},
        // Escapes, comments and blanks.
        {"\\#file", "#file", false, Ignore},
        {"#file", "#file", false, None},
        {"\\!bang", "!bang", false, Ignore},
        {"a\\*b", "a*b", false, Ignore},
        {"a\\*b", "axb", false, None},
        {"trail\\ ", "trail ", false, Ignore},
        {"spaces   ", "spaces", false, Ignore},
        {"\n\n   \n", "x", false, None},
        {"bad\\", "bad\\", false, None},
        {"crlf\r\nnext\r\n", "next", false, Ignore},
        // A byte-order mark at the start of the file is no part of the first rule.
        {"\xEF\xBB\xBF" "first", "first", false, Ignore},
        {"\xEF\xBB\xBF" "!first", "first", false, Whitelist},
        // Later lines win; "!" re-includes.
        {"*.log\n!keep.log", "keep.log", false, Whitelist},
        {"*.log\n!keep.log", "other.log", false, Ignore},
        {"!keep.log\n*.log", "keep.log", false, Ignore},
        {"build\n!build/", "build", true, Whitelist},
        {"build\n!build/", "build", false, Ignore},
        {"*.o\n!/lib/*.o\n/lib/x.o", "lib/x.o", false, Ignore},
        {"*.o\n!/lib/*.o\n/lib/x.o", "lib/y.o", false, Whitelist},
        // Many stars against a long name end quickly with no match.
        {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, None},
        {"**/**/**/**/**/**/**/z", "a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/y", false, None},
    };
    for (const RuleCase& c : cases) {
        const IgnoreRules rules = IgnoreRules::parse(c.rules);
        EXPECT_EQ(rules.match(c.path, last_component(c.path), c.is_dir), c.expected)
            << "rules \"" << c.rules << "\" path \"" << c.path << "\" dir " << c.is_dir;
    }
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Patterns of any length, matched on a thread with the program's stack: neither the stack nor the
// time grows with the wildcards beyond what the text and the pattern take to read. (Matching once
// recursed at each wildcard, which overflowed the stack.)
TEST(IgnoreRules, HugePatternsAreMatchedWithinTheStackOfTheProgramsThreads) {
    // The texts start and end as the patterns do, so that each one reaches the wildcards.
    const std::string as = repeated("a", 20'000);
    const struct {
        std::string rules, path;
        IgnoreMatch expected;
    } cases[] = {
        {repeated("**/", 150'000) + "x", "a/b/x", Ignore},
        {repeated("**/", 150'000) + "x", "a/b/y", None},
        {repeated("*/", 100'000) + "b", repeated("a/", 100'000) + "b", Ignore},
        {repeated("*/", 100'000) + "b", repeated("a/", 99'999) + "b", None},
        {repeated("**/a/", 50'000) + "b", repeated("a/", 100'000) + "b", Ignore},
        {repeated("**/a/", 50'000) + "b", repeated("a/", 49'999) + "b", None},
        {repeated("a*", 5'000) + "b*", as, None},
        {repeated("*a", 5'000) + "*", as, Ignore},
    };
    testing::run_with_stack(testing::program_thread_stack, [&] {
        for (const auto& c : cases) {
            const IgnoreRules rules = IgnoreRules::parse(c.rules);
            EXPECT_EQ(rules.match(c.path, last_component(c.path), false), c.expected)
                << "rules of " << c.rules.size() << " bytes, path of " << c.path.size();
        }
    });
}

}  // namespace
}  // namespace kelto
