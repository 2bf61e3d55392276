/*
 * Starts the fake model server as a real child process and judges the engine by two things: the
 * log that the process writes and the slot that SidecarHandle records. The start helper launches a
 * server unconditionally, while ensure may first reuse, replace or clear the recorded one. Both
 * run the work on the runtime and block until its result is there. KELTO_FAKE variables choose how
 * the server misbehaves and have to be set before it starts, since the child inherits them.
 */
#include "kelto-ai/managed_server.hpp"

#include "kelto-ai/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace kelto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace kelto::testing;
using Clock = std::chrono::steady_clock;

TEST(ManagedServerArgs, Table) {
    EXPECT_EQ(managed_server_args("/m/a b.gguf", 11439, true, 8),
              (std::vector<std::string>{"-m", "/m/a b.gguf", "--host", "127.0.0.1", "--port", "11439", "-ngl", "99", "-t", "8", "-c", "4096"}));
    // Index 7 is the value after -ngl and index 9 the value after -t. Thread counts are held
    // between 1 and 16, so 0 gives 1 and 32 gives 16.
    EXPECT_EQ(managed_server_args("m", 1, false, 0)[7], "0");
    EXPECT_EQ(managed_server_args("m", 1, false, 0)[9], "1");
    EXPECT_EQ(managed_server_args("m", 1, false, 16)[9], "16");
    EXPECT_EQ(managed_server_args("m", 1, false, 32)[9], "16");
}

// Splits a logged command line at the unit separator, which keeps arguments with spaces whole. For
// the last field the end is npos, and substr cuts the oversized count at the end of the line. An
// empty line gives one empty field.
std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto end = line.find('\x1f', start);
        fields.push_back(line.substr(start, end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

// A server that exits leaves its port free while the probes go on, and a server of another test
// running beside this one could take it and answer them: such tests keep the series short.
constexpr int kFewProbes = 5;

// Gives each test its own directory, log, models and handle. The members depend on their order:
// log is built from dir, and log_env from log.
class ManagedServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory and the model name contain spaces, so a path that is split or badly quoted
        // on its way to the child makes the tests fail.
        server = install_fake_server(dir / "runtime dir/llama-server");
        model = dir.write("models/model a.gguf", "gguf");
        other_model = dir.write("models/other.gguf", "gguf");
    }
    // A failed start can leave its process recorded and running, so the handle is stopped after
    // failures too.
    void TearDown() override { stop_sidecar(handle); }

    // The servers started so far: their argument lists, and the library path each one saw.
    std::vector<std::vector<std::string>> starts() const {
        std::vector<std::vector<std::string>> result;
        // The log also holds library path lines, which are not starts.
        for (const auto& line : read_lines(log))
            if (line.starts_with("llama-server")) result.push_back(split_fields(line));
        return result;
    }
    std::optional<std::uint16_t> recorded_port() const {
        return handle.with_slot([](auto& slot) { return slot ? std::optional<std::uint16_t>(slot->port) : std::nullopt; });
    }
    // An empty slot gives -1. For kill that means every process the user may signal, so a test
    // must know that a server is recorded before it passes this on.
    long recorded_pid() const { return handle.with_slot([](auto& slot) { return slot ? slot->child.id() : -1L; }); }

    Result<SidecarLease> start(bool gpu, unsigned threads = 8) {
        // The task refers to members and arguments by reference, which is sound because get()
        // waits for it before they go out of scope.
        return runtime.run([&](const TaskContext& ctx) { return start_managed_server(server, model, gpu, threads, handle, timings, ctx); }).get();
    }
    Result<SidecarLease> ensure(const fs::path& which, bool gpu) {
        return runtime.run([&](const TaskContext& ctx) { return ensure_managed_server(handle, server, which, gpu, 4, timings, ctx); }).get();
    }

    TempDir dir;
    fs::path log = dir / "log";
    ScopedEnv log_env{"KELTO_FAKE_LOG", log.string()};
    fs::path server;
    fs::path model;
    fs::path other_model;
    SidecarHandle handle;
    AiTimings timings = fast_timings();
    // Declared last so that it is destroyed first, while the handle and the timings its tasks
    // refer to still exist.
    Runtime runtime;
};

TEST_F(ManagedServer, StartsOnAFreePortAndWaitsThroughTheLoadingAnswers) {
    ScopedEnv loading("KELTO_FAKE_HEALTH_503_MS", "300");
    const auto before = Clock::now();
    // 32 threads are asked for, and the logged command line below must show 16.
    const auto lease = start(true, 32);
    ASSERT_TRUE(lease) << lease.error().outermost();
    EXPECT_GE(Clock::now() - before, 300ms);
    EXPECT_EQ(recorded_port(), lease->port());
    // last_used is the start time, not the moment of readiness.
    EXPECT_LT(handle.with_slot([](auto& slot) { return slot->last_used; }) - before, 200ms);
    // The lease is still held here and counts as one user of the server.
    EXPECT_EQ(handle.with_slot([](auto& slot) { return slot->in_use; }), 1);
    const auto all = starts();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (std::vector<std::string>{"llama-server", "-m", model.string(), "--host", "127.0.0.1", "--port",
                                                 std::to_string(lease->port()), "-ngl", "99", "-t", "16", "-c", "4096"}));
    const auto lines = read_lines(log);
    ASSERT_GE(lines.size(), 2u);
    // The fake logs its arguments first and the library path second. Only the start is compared,
    // which leaves room for further directories after the server's own.
    EXPECT_TRUE(lines[1].starts_with("LD_LIBRARY_PATH=" + (dir / "runtime dir").string())) << lines[1];
}

TEST_F(ManagedServer, AServerThatNeverAnswersIsGivenUpAfterTheLastProbeAndStaysRecorded) {
    ScopedEnv silent("KELTO_FAKE_SILENT", "1");
    const auto lease = start(false);
    ASSERT_FALSE(lease);
    const auto port = recorded_port();
    ASSERT_TRUE(port);
    EXPECT_EQ(lease.error().outermost(), "managed llama-server did not become ready on port " + std::to_string(*port));
    // Signal 0 sends nothing and only asks whether the process exists, so this shows that giving
    // up did not remove the server.
    EXPECT_EQ(::kill(static_cast<pid_t>(recorded_pid()), 0), 0);
    // No lease was handed out, so none may be counted.
    EXPECT_EQ(handle.with_slot([](auto& slot) { return slot->in_use; }), 0);
}

TEST_F(ManagedServer, AServerThatExitsAtOnceGivesTheSameReadinessError) {
    ScopedEnv crash("KELTO_FAKE_CRASH", "1");
    timings.probe_attempts = kFewProbes;
    const auto lease = start(false);
    ASSERT_FALSE(lease);
    EXPECT_TRUE(lease.error().outermost().starts_with("managed llama-server did not become ready on port "));
    // The slot stays filled although the process is gone; a failed start does not clear it.
    EXPECT_TRUE(recorded_port());
}

TEST_F(ManagedServer, AMissingExecutableCannotLaunch) {
    server = dir / "none/llama-server";
    const auto lease = start(true);
    ASSERT_FALSE(lease);
    EXPECT_EQ(lease.error().outermost(), "failed to launch " + server.string());
    // Without a process there is nothing to record, unlike a server that starts and then fails.
    EXPECT_FALSE(recorded_port());
}

TEST_F(ManagedServer, FreeVramDuringTheProbesEndsTheStart) {
    ScopedEnv silent("KELTO_FAKE_SILENT", "1");
    timings.probe_pause = 50ms;
    timings.probe_attempts = kFewProbes;  // the killed server's port is free while the probes go on
    // The start runs in the background so that this thread can stop the server in the middle of
    // the probes. Waiting for the recorded port makes sure there is a process to stop.
    auto pending = runtime.run([&](const TaskContext& ctx) { return start_managed_server(server, model, false, 4, handle, timings, ctx); });
    ASSERT_TRUE(eventually([&] { return recorded_port().has_value(); }));
    EXPECT_EQ(stop_sidecar(handle), true);
    const auto lease = pending.get();
    ASSERT_FALSE(lease);
    EXPECT_TRUE(lease.error().outermost().starts_with("managed llama-server did not become ready"));
}

TEST_F(ManagedServer, ARunningServerWithTheSameModelIsReused) {
    auto first = ensure(model, false);
    ASSERT_TRUE(first) << first.error().outermost();
    const long pid = recorded_pid();
    const auto port = first->port();
    { auto done = std::move(*first); }
    // Moving the time back an hour makes the refresh visible; without it the old value could pass
    // the check below.
    handle.with_slot([](auto& slot) { slot->last_used -= 1h; });
    // The GPU flag differs from the first call and does not prevent the reuse.
    const auto again = ensure(dir / "models/./model a.gguf", true);  // the same file, compared by components
    ASSERT_TRUE(again);
    EXPECT_EQ(again->port(), port);
    EXPECT_EQ(recorded_pid(), pid);
    EXPECT_EQ(starts().size(), 1u);
    EXPECT_LT(Clock::now() - handle.with_slot([](auto& slot) { return slot->last_used; }), 1s);
}

TEST_F(ManagedServer, AnotherModelReplacesTheRunningServer) {
    // The lease is a temporary that ends with this statement, so no one holds the server when the
    // other model is asked for.
    ASSERT_TRUE(ensure(model, false));
    const long pid = recorded_pid();
    ASSERT_TRUE(ensure(other_model, false));
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);  // terminated and reaped
    EXPECT_NE(recorded_pid(), pid);
    EXPECT_EQ(starts().size(), 2u);
}

TEST_F(ManagedServer, AnExitedServerIsClearedAndANewOneStarted) {
    ASSERT_TRUE(ensure(model, false));
    const long pid = recorded_pid();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // The signal takes effect at some later moment. Without this wait the next call could still
    // find the server alive and reuse it.
    ASSERT_TRUE(eventually([&] { return handle.with_slot([](auto& slot) { return slot->child.has_exited().value_or(false); }); }));
    ASSERT_TRUE(ensure(model, false));
    EXPECT_NE(recorded_pid(), pid);
    EXPECT_EQ(starts().size(), 2u);
}

TEST_F(ManagedServer, AFailedGpuStartIsRetriedOnceOnTheProcessor) {
    // The fake refuses to listen only when given "-ngl 99", so the second start with 0 succeeds.
    ScopedEnv gpu_fails("KELTO_FAKE_GPU_FAILS", "1");
    const auto lease = ensure(model, true);
    ASSERT_TRUE(lease) << lease.error().outermost();
    const auto all = starts();
    ASSERT_EQ(all.size(), 2u) << ::testing::PrintToString(read_lines(log));
    // The logged line begins with the program name, which moves the -ngl value from index 7 to 8.
    EXPECT_EQ(all[0][8], "99");
    EXPECT_EQ(all[1][8], "0");
}

TEST_F(ManagedServer, AFailedProcessorStartIsFinal) {
    ScopedEnv crash("KELTO_FAKE_CRASH", "1");
    timings.probe_attempts = kFewProbes;
    const auto lease = ensure(model, false);
    ASSERT_FALSE(lease);
    // With the GPU already off there is nothing to fall back to, so a second start must not appear
    // in the log.
    EXPECT_EQ(starts().size(), 1u);
}

}  // namespace
}  // namespace kelto
