/*
 * Pins the wording of the commit prompt and the clean-up of a model's reply. Prompt texts are
 * compared in full or by length, so rewording a stored sentence usually means changing the
 * expectations here as well. The clean-up table feeds each raw reply to clean_commit_message and
 * compares the exact result.
 */
#include "kelto-ai/prompt.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

TEST(CommitPrompt, SentencesHaveTheirStoredLengths) {
    // size() counts bytes, so a letter outside ASCII would add more than one.
    EXPECT_EQ(style_sentence(CommitStyle::Conventional).size(), 236u);
    EXPECT_EQ(style_sentence(CommitStyle::ConciseOneLine).size(), 151u);
    EXPECT_EQ(style_sentence(CommitStyle::DetailedBullets).size(), 182u);
    EXPECT_EQ(language_sentence(CommitLanguage::English).size(), 57u);
    EXPECT_EQ(language_sentence(CommitLanguage::Vietnamese).size(), 152u);
}

TEST(CommitPrompt, SystemTextIsFourLines) {
    const auto prompt = build_commit_prompt({}, CommitStyle::Conventional, CommitLanguage::English);
    EXPECT_EQ(prompt.system,
              "You are an expert software engineer writing clean git commit messages from git diffs.\n"
              "Use Conventional Commits format: `<type>(<optional-scope>): <imperative summary>` under 72 chars. Types: "
              "feat, fix, refactor, perf, docs, style, test, chore, build. Return ONLY the commit message without markdown "
              "fences or explanations.\n"
              "Write the commit description in clear, technical English.\n"
              "Never wrap output in ``` code blocks.");
    const auto other = build_commit_prompt({}, CommitStyle::DetailedBullets, CommitLanguage::Vietnamese);
    // The newlines in the searched text prove that the language sentence directly follows the
    // style sentence, on a line of its own.
    EXPECT_NE(other.system.find(std::string(style_sentence(CommitStyle::DetailedBullets)) + "\n" +
                                std::string(language_sentence(CommitLanguage::Vietnamese)) + "\n"),
              std::string::npos);
}

TEST(CommitPrompt, UserTextNamesTheFilesWhenThereAreAny) {
    PreparedDiff diff{.text = "T", .files = {"src/a.ts", "src/b.ts"}};
    EXPECT_EQ(build_commit_prompt(diff, CommitStyle::Conventional, CommitLanguage::English).user,
              "Changed files: src/a.ts, src/b.ts\n\nGit diff:\nT");
    // Without files, the heading and its blank line both go, leaving no empty list behind.
    diff.files.clear();
    EXPECT_EQ(build_commit_prompt(diff, CommitStyle::Conventional, CommitLanguage::English).user, "Git diff:\nT");
}

TEST(CommitMessageCleanUp, Table) {
    struct Case {
        std::string_view raw;
        std::string_view cleaned;
    };
    // The line that opens a fence is dropped whole, so "```feat: add x" has nothing left. CRLF
    // becomes LF inside a fence but stays as it is outside one. Lead-in phrases match by exact
    // case, and a second one stays. Double quotes come off before backticks: "`outer`" loses both
    // pairs, while `"inner"` keeps its quotes. The em space literal is split in two because the f
    // of "fix" would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"feat: add x", "feat: add x"},
        {"  \n feat: add x \n", "feat: add x"},
        {"```text\nfeat: add x\n```", "feat: add x"},
        {"```\nfeat: add x\n    ```   ", "feat: add x"},
        {"```feat: add x", ""},
        {"```", ""},
        {"``", ""},
        {"```\r\nfeat: a\r\n\r\n- b\r\n```", "feat: a\n\n- b"},
        {"```\nfeat: a\nmore", "feat: a\nmore"},
        {"Here is the commit message:\nfix: y", "fix: y"},
        {"Commit message: fix: y", "fix: y"},
        {"Commit message:Here is the commit message: z", "Here is the commit message: z"},
        {"commit message: z", "commit message: z"},
        {"\"fix: quoted\"", "fix: quoted"},
        {"`fix: ticked`", "fix: ticked"},
        {"``fix: two``", "fix: two"},
        {"`\"inner\"`", "\"inner\""},
        {"\"`outer`\"", "outer"},
        {"fix: a\r\nbody \"x\" here", "fix: a\r\nbody \"x\" here"},
        {" \t\n ", ""},
        {"\xE2\x80\x83" "fix: em space\xC2\xA0", "fix: em space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(clean_commit_message(c.raw), c.cleaned);
    }
}

}  // namespace
}  // namespace kelto
