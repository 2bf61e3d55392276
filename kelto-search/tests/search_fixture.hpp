#pragma once
// Helpers for the fixture trees the search tests build.

#include "kelto-platform/paths.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <thread>
#else
#include <pthread.h>
#endif

namespace kelto::testing {

// Runs git with the blank-separated arguments in `folder`; the test fails when git does.
inline void git(const std::filesystem::path& folder, const std::string& arguments) {
    ProcessSpec spec{.program = "git", .args = {"-C", path_to_utf8(folder), "-c", "user.name=t", "-c", "user.email=t@example.com"}};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) spec.args.push_back(word);
    const auto output = run_process(spec);
    ASSERT_TRUE(output && output->succeeded()) << "git " << arguments << ": " << (output ? output->err : output.error().full_text());
}

// The stack of the program's threads on Linux: they are std::thread, which get the process's stack
// limit, 8 MiB unless the user raised it. A test sets it itself, so that a deep recursion
// overflows here as it does in the program, whatever limit the tests run with.
inline constexpr std::size_t program_thread_stack = std::size_t{8} << 20;

// Runs `work` on a thread of its own with a stack of `bytes` and waits for it to end.
inline void run_with_stack(std::size_t bytes, std::function<void()> work) {
#ifdef _WIN32
    (void)bytes;  // the threads there get the executable's default, as the program's do
    std::thread(std::move(work)).join();
#else
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    const auto run = [](void* work) -> void* {
        (*static_cast<std::function<void()>*>(work))();
        return nullptr;
    };
    const int started = pthread_create(&thread, &attributes, run, &work);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(started, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
#endif
}

}  // namespace kelto::testing
