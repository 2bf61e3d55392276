#pragma once
// What some tests need beyond plain files and folders. A Windows machine may lack it (Wine has
// no git, and this C++ library makes no symbolic links on Windows): such a test is skipped there
// with the reason, never failed.

#include "kelto-platform/process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace kelto::testing {

inline bool git_is_available() {
    static const bool available = [] {
        const auto version = run_process(ProcessSpec{.program = "git", .args = {"--version"}});
        return version && version->succeeded();
    }();
    return available;
}

inline bool symlinks_are_available() {
    static const bool available = [] {
        const auto link = std::filesystem::temp_directory_path() / ("kelto-link-probe-" + std::to_string(std::random_device{}()));
        std::error_code made;
        std::filesystem::create_symlink("target", link, made);
        std::error_code ignored;
        std::filesystem::remove(link, ignored);
        return !made;
    }();
    return available;
}

}  // namespace kelto::testing

#define KELTO_SKIP_WITHOUT_GIT() \
    if (!::kelto::testing::git_is_available()) GTEST_SKIP() << "no git on the PATH: this test needs a real git"

#define KELTO_SKIP_WITHOUT_SYMLINKS() \
    if (!::kelto::testing::symlinks_are_available()) GTEST_SKIP() << "this system cannot make symbolic links here"
