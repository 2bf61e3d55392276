#pragma once
// The one way the program runs git: "git" "-C" <repository> "--literal-pathspecs" "-c"
// "core.quotepath=false" and the caller's arguments, with no console window and both outputs
// captured.

#include "kelto-platform/error.hpp"
#include "kelto-platform/process.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

using GitArgs = std::vector<std::string>;

// Every runner below takes a control that may end git early: a stop request, or a stall limit,
// which also becomes git's own low-speed limit for HTTP transfers. Git ended so fails with
// "git {} failed: cancelled" or "git {} failed: no progress for {}".

// Standard output when it holds more than white space, else standard error (both as UTF-8 with
// U+FFFD for invalid bytes). Errors: "failed to execute git {}", "git {} failed: {}".
Result<std::string> run_git(const std::filesystem::path& repo, const GitArgs& args, const RunControl& control = {});

// For commands that answer yes or no by their exit status ("diff" "--quiet"): true when git
// succeeds, false when it exits with status 1. Any other end is the error, as for run_git.
Result<bool> run_git_check(const std::filesystem::path& repo, const GitArgs& args, const RunControl& control = {});

// Writes `input` to git's standard input. Errors: "failed to spawn git {}", "git {} failed: {}".
Result<std::string> run_git_with_stdin(const std::filesystem::path& repo, const GitArgs& args, std::string_view input,
                                       const RunControl& control = {});

// Standard output byte for byte, also when it is empty: diffs must reach their parser exactly,
// and an empty diff must not turn into git's warnings.
Result<std::string> run_git_bytes(const std::filesystem::path& repo, const GitArgs& args, const RunControl& control = {});

// The arguments that make a diff command's shape independent of the user's git configuration:
// "-c" settings first, then `subcommand` and its options. Callers append the rest.
GitArgs stable_diff_args(std::string_view subcommand);

// ["a", "b"] with quotes, backslashes and unprintable characters escaped, for messages.
std::string render_git_args(const GitArgs& args);

}  // namespace kelto
