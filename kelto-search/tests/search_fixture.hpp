#pragma once
// Helpers for the fixture trees the search tests build.

#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelto::testing {

// Runs git with the arguments in `folder`; the test fails when git does.
inline void git(const std::filesystem::path& folder, const std::string& arguments) {
    const std::string command = "git -C '" + folder.string() + "' -c user.name=t -c user.email=t@example.com " +
                                arguments + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace kelto::testing
