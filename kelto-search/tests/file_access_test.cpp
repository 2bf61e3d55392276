#include "kelto-search/file_access.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelto {
namespace {

#ifndef _WIN32
// A thread with a table of its own sees none of the process's descriptors, closes none of them,
// and holds none open: a pipe whose writing end the process closes reads as ended at once.
TEST(OwnDescriptorTable, TheProcessKeepsItsDescriptorsAndTheThreadHoldsNone) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK), 0);
    const int read_end = pipe_ends[0], write_end = pipe_ends[1];

    std::mutex mutex;
    std::condition_variable changed;
    bool moved = false, may_leave = false;
    int read_end_in_thread = 0;
    std::thread thread([&] {
        use_own_descriptor_table();
        read_end_in_thread = ::fcntl(read_end, F_GETFD);
        std::unique_lock lock(mutex);
        moved = true;
        changed.notify_all();
        changed.wait(lock, [&] { return may_leave; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return moved; });
    }
#ifndef __SANITIZE_THREAD__  // which keeps the table shared
    EXPECT_EQ(read_end_in_thread, -1);
#endif
    EXPECT_NE(::fcntl(read_end, F_GETFD), -1);
    ASSERT_EQ(::close(write_end), 0);
    char byte;
    EXPECT_EQ(::read(read_end, &byte, 1), 0) << "the thread still holds the writing end";
    {
        const std::lock_guard lock(mutex);
        may_leave = true;
    }
    changed.notify_all();
    thread.join();
    EXPECT_NE(::fcntl(read_end, F_GETFD), -1);
    ::close(read_end);
}
#endif

}  // namespace
}  // namespace kelto
