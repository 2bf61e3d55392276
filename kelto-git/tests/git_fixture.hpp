#pragma once
// Real repositories made with the real git for the tests, isolated from the machine's and the
// user's git configuration.

#include "kelto-git/status.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/tests/env.hpp"
#include "kelto-platform/tests/system_support.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

inline void PrintTo(const FileChange& c, std::ostream* os) { *os << '{' << c.path << ' ' << change_kind_letter(c.kind) << '}'; }
inline void PrintTo(const BranchInfo& b, std::ostream* os) { *os << '{' << b.name << (b.is_current ? " *}" : "}"); }
inline void PrintTo(const CommitInfo& c, std::ostream* os) {
    *os << '{' << c.short_sha << ' ' << c.subject << ' ' << c.author << ' ' << c.timestamp << (c.is_merge ? " merge}" : "}");
}

}  // namespace kelto

namespace kelto::testing {

inline void isolate_git_from_user_config() {
    set_env("GIT_CONFIG_NOSYSTEM", "1");
    set_env("GIT_CONFIG_GLOBAL", "/dev/null");
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY"}) unset_env(name);
}

// Runs git in `dir` and returns its standard output; a failure fails the test.
inline std::string git_in(const std::filesystem::path& dir, std::vector<std::string> args, std::optional<std::string> input = {}) {
    ProcessSpec spec{.program = "git", .args = std::move(args), .working_dir = dir, .input = std::move(input)};
    auto output = run_process(spec);
    if (!output || !output->succeeded()) {
        ADD_FAILURE() << "git failed in " << dir << ": " << (output ? output->err : output.error().full_text());
        return {};
    }
    return output->out;
}

class GitRepo {
public:
    // A fresh repository on branch "main" in `dir` (created when missing). Where no git runs
    // only the folder is made: the test skips itself (KELTO_SKIP_WITHOUT_GIT).
    explicit GitRepo(std::filesystem::path dir) : path_(std::move(dir)) {
        isolate_git_from_user_config();
        std::filesystem::create_directories(path_);
        if (!git_is_available()) return;
        git({"init", "-q", "-b", "main"});
        git({"config", "user.name", "Kelto Tester"});
        git({"config", "user.email", "tester@kelto.invalid"});
        git({"config", "commit.gpgsign", "false"});
        git({"config", "core.autocrlf", "false"});
    }

    const std::filesystem::path& path() const { return path_; }

    std::string git(std::vector<std::string> args, std::optional<std::string> input = {}) const {
        return git_in(path_, std::move(args), std::move(input));
    }

    std::filesystem::path write(const std::string& rel, std::string_view bytes) const {
        const auto p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    // For commands that are expected to fail, such as a merge that stops on a conflict.
    bool try_git(std::vector<std::string> args) const {
        ProcessSpec spec{.program = "git", .args = std::move(args), .working_dir = path_};
        const auto output = run_process(spec);
        return output && output->succeeded();
    }

    std::string read(const std::string& rel) const { return read_all(path_ / rel); }

    void commit_all(const std::string& message) const {
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
    }

    // The file as the index holds it.
    std::string staged_content(const std::string& rel) const { return git({"show", ":" + rel}); }

private:
    std::filesystem::path path_;
};

}  // namespace kelto::testing
