#pragma once
// Helpers for the fixture trees the search tests build.

#include "kelto-platform/paths.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace kelto::testing {

// Runs git with the blank-separated arguments in `folder`; the test fails when git does.
inline void git(const std::filesystem::path& folder, const std::string& arguments) {
    ProcessSpec spec{.program = "git", .args = {"-C", path_to_utf8(folder), "-c", "user.name=t", "-c", "user.email=t@example.com"}};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) spec.args.push_back(word);
    const auto output = run_process(spec);
    ASSERT_TRUE(output && output->succeeded()) << "git " << arguments << ": " << (output ? output->err : output.error().full_text());
}

}  // namespace kelto::testing
