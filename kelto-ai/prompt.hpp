#pragma once
// The two chat messages of a generation, and the clean-up of the model's answer.

#include "kelto-ai/diff_prep.hpp"
#include "kelto-config/settings.hpp"

#include <string>
#include <string_view>

namespace kelto {

struct CommitPrompt {
    std::string system;
    std::string user;
};

std::string_view style_sentence(CommitStyle style);
std::string_view language_sentence(CommitLanguage language);

CommitPrompt build_commit_prompt(const PreparedDiff& diff, CommitStyle style, CommitLanguage language);

// Removes a code fence, a leading label, surrounding quotes and backquotes, and outer white space.
std::string clean_commit_message(std::string_view raw);

}  // namespace kelto
