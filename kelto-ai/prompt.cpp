/*
 * Builds the system and user messages for a commit-message request and tidies the text that comes
 * back. The style and language each select a fixed sentence, and both are placed in the system
 * message, while the user message carries the file list and the diff. The clean-up works by
 * narrowing a view over the raw answer, copying only when a code fence has to be taken out and at
 * the end for the result. Nothing here keeps state between calls.
 */
#include "kelto-ai/prompt.hpp"

#include "kelto-platform/text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

namespace kelto {

// The views point at string literals, so they stay valid for the whole run. A value outside the
// enumerators yields an empty view, which leaves an empty line in the system prompt.
std::string_view style_sentence(CommitStyle style) {
    switch (style) {
        case CommitStyle::Conventional:
            return "Use Conventional Commits format: `<type>(<optional-scope>): <imperative summary>` under 72 chars. "
                   "Types: feat, fix, refactor, perf, docs, style, test, chore, build. Return ONLY the commit message "
                   "without markdown fences or explanations.";
        case CommitStyle::ConciseOneLine:
            return "Write a single concise imperative commit subject line under 72 characters. Return ONLY the commit "
                   "line with no quotes, no bullets, and no explanations.";
        case CommitStyle::DetailedBullets:
            return "Use Conventional Commits for the first line (<72 chars), then a blank line, followed by 2-4 brief "
                   "`- ` bullet points summarizing the key code changes. Return ONLY the commit message.";
    }
    return {};
}

std::string_view language_sentence(CommitLanguage language) {
    switch (language) {
        case CommitLanguage::English: return "Write the commit description in clear, technical English.";
        case CommitLanguage::Vietnamese:
            return "Write the commit description in clear, concise Vietnamese (keep conventional type prefix like "
                   "`feat:`, `fix:` in English if using Conventional Commits).";
    }
    return {};
}

CommitPrompt build_commit_prompt(const PreparedDiff& diff, CommitStyle style, CommitLanguage language) {
    CommitPrompt prompt;
    prompt.system = fmt::format(
        "You are an expert software engineer writing clean git commit messages from git diffs.\n{}\n{}\n"
        "Never wrap output in ``` code blocks.",
        style_sentence(style), language_sentence(language));
    std::string files;
    // An empty list drops the heading as well, so the message then starts at "Git diff:". With
    // a.cpp and b.cpp it starts "Changed files: a.cpp, b.cpp" and a blank line.
    if (!diff.files.empty()) files = fmt::format("Changed files: {}\n\n", fmt::join(diff.files, ", "));
    prompt.user = fmt::format("{}Git diff:\n{}", files, diff.text);
    return prompt;
}

namespace {

// Works on each end separately and removes a whole run of the character; a text made only of it
// becomes empty.
void strip_char(std::string_view& text, char c) {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
}

}  // namespace

// The order matters: the fence goes before the label, since a label inside a fence is not at the
// start until then, and the quotes go after the label for the same reason.
std::string clean_commit_message(std::string_view raw) {
    std::string_view text = text::trim(raw);
    // Declared outside the block because text views this string after the block has ended.
    std::string unfenced;
    if (text.size() >= 3 && text.starts_with("```")) {
        // Lines end at "\n", a "\r" before it going with it; the text after the last "\n" is a line.
        std::vector<std::string_view> lines;
        std::size_t start = 0;
        for (;;) {
            const auto end = text.find('\n', start);
            if (end == std::string_view::npos) {
                lines.push_back(text.substr(start));
                break;
            }
            auto line = text.substr(start, end - start);
            if (line.ends_with('\r')) line.remove_suffix(1);
            lines.push_back(line);
            start = end + 1;
        }
        // The opening line goes as a whole, so a language tag after the backquotes goes with it.
        // If it was the only line, the list is now empty, hence the test before back().
        lines.erase(lines.begin());
        // An answer cut off before its closing fence keeps its last line.
        if (!lines.empty() && text::trim(lines.back()) == "```") lines.pop_back();
        unfenced = fmt::format("{}", fmt::join(lines, "\n"));
        text = unfenced;
    }
    text = text::trim(text);
    if (text.starts_with("Commit message:")) {
        // 15 is the length of "Commit message:" and 27 that of the longer label below. The match
        // is case-sensitive, and at most one label is removed.
        text.remove_prefix(15);
    } else if (text.starts_with("Here is the commit message:")) {
        text.remove_prefix(27);
    }
    text = text::trim(text);
    // Quotes are stripped before backquotes, so a message in backquotes that is itself in double
    // quotes loses both.
    strip_char(text, '"');
    strip_char(text, '`');
    return std::string(text::trim(text));
}

}  // namespace kelto
