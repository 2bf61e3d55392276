/*
 * Feeds small git diffs to prepare_diff_for_prompt and checks the prompt text, the files named,
 * the files skipped and the truncated flag. A diff is treated as sections that each begin at a
 * "diff --git" line: noisy and binary ones are replaced by one notice line, the rest are kept
 * until the byte budget is used up. section() builds such a section, and the budget tests count
 * its bytes exactly, so a change to its default body changes what they test.
 */
#include "kelto-ai/diff_prep.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

// One section ending in a newline. With the default body, section("a.txt") is 45 bytes: 27 for the
// header line and 18 for the body.
std::string section(std::string_view path, std::string_view body = "@@ -1 +1 @@\n-a\n+b\n") {
    return "diff --git a/" + std::string(path) + " b/" + std::string(path) + "\n" + std::string(body);
}

TEST(DiffPrep, EmptyOrBlankDiff) {
    for (std::string_view diff : {"", "  \n\t\n"}) {
        const auto p = prepare_diff_for_prompt(diff, 10000);
        EXPECT_EQ(p.text, "");
        EXPECT_TRUE(p.files.empty());
        EXPECT_TRUE(p.skipped.empty());
        EXPECT_FALSE(p.truncated);
    }
}

TEST(DiffPrep, NoiseAndBinarySectionsAreNamedAndDropped) {
    struct Case {
        std::string path;
        bool noise;
    };
    // File names are compared without regard to case and without their folder, as "web/YARN.LOCK"
    // shows. The entries marked false are near misses: a listed name with something after it,
    // "lock" as an ordinary name, and an image type that is not listed.
    const Case cases[] = {
        {"package-lock.json", true}, {"web/YARN.LOCK", true},  {"pnpm-lock.yaml", true},   {"bun.lock", true},
        {"bun.lockb", true},         {"Cargo.lock", true},     {"poetry.lock", true},      {"composer.lock", true},
        {"Gemfile.lock", true},      {"dist/app.min.js", true}, {"a.min.css", true},       {"a.js.map", true},
        {"Assets/Logo.PNG", true},   {"i.jpg", true},          {"i.jpeg", true},           {"i.webp", true},
        {"favicon.ico", true},       {"f.woff", true},         {"f.woff2", true},          {"f.ttf", true},
        {"f.eot", true},             {"a.exe", true},          {"a.dll", true},            {"doc.pdf", true},
        {"icon.svg", true},          {"anim.gif", false},      {"src/lock.rs", false},     {"app.js", false},
        {"package-lock.json.bak", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto p = prepare_diff_for_prompt(section(c.path), 10000);
        if (c.noise) {
            // The path is reported as it was spelled in the diff, not in lower case.
            EXPECT_EQ(p.skipped, std::vector<std::string>{c.path});
            EXPECT_TRUE(p.files.empty());
            // With nothing else to send, the notice stands alone, without the blank line that
            // otherwise separates it from the diff.
            EXPECT_EQ(p.text, "[Skipped noisy/binary files: " + c.path + "]");
        } else {
            EXPECT_EQ(p.files, std::vector<std::string>{c.path});
            EXPECT_TRUE(p.skipped.empty());
        }
        EXPECT_FALSE(p.truncated);
    }
}

TEST(DiffPrep, BinarySections) {
    // In b.txt "Binary files" and "differ" are on different lines, and the section still counts as
    // binary.
    const auto diff = section("a.txt", "Binary files a/a.txt and b/a.txt differ\n") +
                      section("b.txt", "Binary files x\nthey differ\n") + section("c.bin", "GIT binary patch\nliteral 1\n") +
                      section("ok.txt");
    const auto p = prepare_diff_for_prompt(diff, 10000);
    EXPECT_EQ(p.skipped, (std::vector<std::string>{"a.txt", "b.txt", "c.bin"}));
    EXPECT_EQ(p.files, std::vector<std::string>{"ok.txt"});
    // The last byte is cut from the expected text because the result does not keep the diff's
    // final newline.
    EXPECT_EQ(p.text, "[Skipped noisy/binary files: a.txt, b.txt, c.bin]\n\n" + section("ok.txt").substr(0, section("ok.txt").size() - 1));
    // A binary section without a path leaves no trace.
    const auto pathless = prepare_diff_for_prompt("Binary files x and y differ\n", 10000);
    EXPECT_TRUE(pathless.skipped.empty());
    EXPECT_EQ(pathless.text, "");
}

// The lines before the first header stay in the prompt, but they add no entry to the list of
// files.
TEST(DiffPrep, TextBeforeTheFirstHeaderIsAPathlessSection) {
    const auto diff = "New untracked files:\na.txt\n" + section("src/app.ts");
    const auto p = prepare_diff_for_prompt(diff, 10000);
    EXPECT_EQ(p.files, std::vector<std::string>{"src/app.ts"});
    EXPECT_EQ(p.text, diff.substr(0, diff.size() - 1));
}

// With "b/" twice in the header the last one decides, so the path is "z", without the two trailing
// spaces. A header without "b/" keeps its text but names no file.
TEST(DiffPrep, PathIsTakenAfterTheLastBSlash) {
    EXPECT_EQ(prepare_diff_for_prompt("diff --git a/x b/y b/z  \n+1\n", 10000).files, std::vector<std::string>{"z"});
    const auto no_b = prepare_diff_for_prompt("diff --git nothing here\n+1\n", 10000);
    EXPECT_TRUE(no_b.files.empty());
    EXPECT_EQ(no_b.text, "diff --git nothing here\n+1");
}

// The last line has no newline and comes through unchanged, so the conversion does not depend on a
// closing line end.
TEST(DiffPrep, CrlfBecomesLf) {
    const auto p = prepare_diff_for_prompt("diff --git a/x b/x\r\n+1\r\n+2", 10000);
    EXPECT_EQ(p.text, "diff --git a/x b/x\n+1\n+2");
}

TEST(DiffPrep, ASectionThatFillsTheBudgetExactlyIsWholeAndTheNextIsLeftOut) {
    const auto first = section("a.txt");
    const auto diff = first + section("b.txt");
    // The budget is the 45 bytes of the first section, which leaves nothing for the second. As no
    // section was cut in the middle there is no marker, and only the flag tells that something is
    // absent. Both files are still listed, so the prompt can name what it does not show.
    const auto p = prepare_diff_for_prompt(diff, first.size());
    EXPECT_TRUE(p.truncated);
    EXPECT_EQ(p.text, first.substr(0, first.size() - 1));
    EXPECT_EQ(p.text.find("[...diff truncated"), std::string::npos);
    EXPECT_EQ(p.files, (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(DiffPrep, ACutSectionEndsAtItsLastWholeLineWithTheMarker) {
    const auto diff = section("a.txt", "+line one\n+line two\n+line three\n");
    const auto p = prepare_diff_for_prompt(diff, 45);
    EXPECT_TRUE(p.truncated);
    EXPECT_EQ(p.text, "diff --git a/a.txt b/a.txt\n+line one\n[...diff truncated to fit local model context...]");
}

TEST(DiffPrep, ACutWithoutNewlineNeverSplitsACharacter) {
    const std::string diff = "diff --git a/x b/x" + std::string("\xC3\xA9\xC3\xA9");  // é é, one line
    // Budget 19 ends inside the first é: the cut moves back before it.
    const auto p = prepare_diff_for_prompt(diff, 19);
    EXPECT_EQ(p.text, "diff --git a/x b/x\n[...diff truncated to fit local model context...]");
    // The header is 18 bytes and each accented letter 2, so byte 20 is a character boundary and
    // the first letter is kept whole.
    const auto q = prepare_diff_for_prompt(diff, 20);
    EXPECT_EQ(q.text, "diff --git a/x b/x\xC3\xA9\n[...diff truncated to fit local model context...]");
}

// The notice alone is longer than the 30 bytes allowed, yet it is not shortened. It leaves no room
// for src/main.rs, and that is what sets the flag.
TEST(DiffPrep, TheSkippedLineIsWrittenWholeEvenOverTheBudget) {
    std::string diff;
    for (int i = 0; i < 20; ++i) diff += section("lib" + std::to_string(i) + ".dll");
    diff += section("src/main.rs");
    const auto p = prepare_diff_for_prompt(diff, 30);
    EXPECT_TRUE(p.truncated);
    EXPECT_TRUE(p.text.starts_with("[Skipped noisy/binary files: lib0.dll, lib1.dll"));
    EXPECT_TRUE(p.text.ends_with("lib19.dll]"));
    EXPECT_EQ(p.skipped.size(), 20u);
    // Nothing to include: no truncation.
    diff.resize(diff.rfind("diff --git a/src"));
    EXPECT_FALSE(prepare_diff_for_prompt(diff, 30).truncated);
}

TEST(DiffPrep, OutputStaysWithinTheBudgetPlusTheMarker) {
    std::string diff;
    // Each section has at least 42 bytes, so 400 of them exceed even the largest budget of 10000.
    // The three-byte character gives the cut a chance to land inside a character.
    for (int i = 0; i < 400; ++i) diff += section("f" + std::to_string(i) + ".c", "+int x = " + std::to_string(i) + ";\n+\xE2\x82\xAC\n");
    for (std::size_t budget : {0u, 1u, 50u, 999u, 10000u}) {
        const auto p = prepare_diff_for_prompt(diff, budget);
        EXPECT_LE(p.text.size(), budget + kDiffTruncationMarker.size()) << budget;
        EXPECT_TRUE(p.truncated);
    }
}

}  // namespace
}  // namespace kelto
