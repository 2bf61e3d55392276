/*
 * Runs generate_commit_message from request to final event, with local HTTP servers and fake
 * executables in place of the real services. A test builds a CommitRequest with request(), and
 * generate() runs it on the runtime, waits for the result and collects the events. The checks then
 * compare the answer, the events, the chat bodies the HTTP server received and the log the fake
 * executables write. Fixture fields such as tags, answer and chat_status are read when a request
 * arrives, so a test may change them after SetUp; environment variables steer the fake
 * executables. ManagedFirstRun adds a second server that offers the runtime and the model for
 * download.
 */
#include "kelto-ai/engine.hpp"

#include "kelto-ai/tests/fake_servers.hpp"
#include "kelto-ai/tests/test_support.hpp"
#include "kelto-ai/tests/zip_maker.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace kelto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace kelto::testing;
using Kind = AiEvent::Kind;

constexpr std::string_view kDiff = "diff --git a/src/app.ts b/src/app.ts\n@@ -1 +1 @@\n-a\n+b\n";

// One JSON line for each piece and a closing line with done set. The pieces are pasted in without
// escaping, so a newline in an answer has to be written as "\\n" in the test.
std::string ndjson_answer(const std::vector<std::string>& pieces) {
    std::string body;
    for (const auto& p : pieces) body += "{\"message\":{\"role\":\"assistant\",\"content\":\"" + p + "\"},\"done\":false}\n";
    return body + "{\"done\":true}\n";
}

class Engine : public ::testing::Test {
protected:
    // The handlers capture the fixture and run on the server's threads. They are registered before
    // start(), so no request can arrive without a handler.
    void SetUp() override {
        ollama.server.Get("/api/tags", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(tags, "application/json");
        });
        ollama.server.Post("/api/chat", [this](const httplib::Request& req, httplib::Response& res) {
            // The body is recorded before the status is chosen, so refused chats are counted too.
            chat_bodies.push_back(req.body);
            res.status = chat_status;
            res.set_content(chat_status == 200 ? ndjson_answer(answer) : "{\"error\":\"model not found\"}", "application/x-ndjson");
        });
        // The OpenAI form of the same answer: one event for each piece, ended by a blank line, and
        // a [DONE] event at the end. It does not look at chat_status.
        ollama.server.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            chat_bodies.push_back(req.body);
            std::string body;
            for (const auto& p : answer) body += "data: {\"choices\":[{\"delta\":{\"content\":\"" + p + "\"}}]}\n\n";
            res.set_content(body + "data: [DONE]\n\n", "text/event-stream");
        });
        ollama.start();
    }
    void TearDown() override {
        ollama.stop();  // before the values its handlers read are gone
        // Waits until a server left by the test has exited, so no fake process outlives its test.
        // Without a recorded server it does nothing.
        stop_sidecar(sidecar);
    }

    // Both download addresses point at the local machine, so a test that tries to download by
    // mistake does not reach the public services. The request gets its own copy of the sidecar
    // handle, and the fixture's copy keeps a started server alive after the request is gone.
    CommitRequest request(BackendMode backend, std::string model = "qwen2.5-coder:1.5b") {
        return CommitRequest{.hardware = {8, "cpu", std::nullopt, std::nullopt},
                             .diff = std::string(kDiff),
                             .ollama_url = ollama.url(),
                             .model = std::move(model),
                             .keep_alive_secs = 30,
                             .backend = backend,
                             .events = tx,
                             .sidecar = sidecar,
                             .config = {.endpoints = {.release_api = "http://127.0.0.1:9", .model_hub = "http://127.0.0.1:9"},
                                        .timings = fast_timings(),
                                        .places = places_in(dir)}};
    }
    // Waiting with get() before draining means that the events of the generation are all in the
    // channel. Each call replaces events, while chat_bodies keeps growing until a test clears it.
    Result<std::string> generate(CommitRequest r) {
        auto result = runtime.run([r = std::move(r)](const TaskContext& ctx) mutable { return generate_commit_message(std::move(r), ctx); }).get();
        events = drain(rx);
        return result;
    }
    std::vector<std::string> chat_models() const {
        std::vector<std::string> models;
        for (const auto& body : chat_bodies) {
            // Nine is the length of the searched text "model":" with its quotes, so the position
            // is the first character of the name, and the name runs to the next quote.
            const auto at = body.find("\"model\":\"") + 9;
            models.push_back(body.substr(at, body.find('"', at) - at));
        }
        return models;
    }
    // The fake llama-server beside the program and a model file, as after a first run.
    void install_managed() {
        // With the executable and the model file both in place, the managed path has nothing to
        // download.
        install_fake_server(dir / "exe/llama-server");
        dir.write("data/Kelto/models/Qwen2.5-Coder-1.5B-Instruct-Q4_K_M.gguf", "gguf");
    }
    // Keeps the lines for server starts and chats and cuts each at the first \x1f, so tests
    // compare what happened and in which order, not the arguments, which hold changing values such
    // as ports.
    std::vector<std::string> llama_log() const {
        std::vector<std::string> lines;
        for (const auto& line : read_lines(log))
            if (line.starts_with("llama-server") || line.starts_with("chat ")) lines.push_back(line.substr(0, line.find('\x1f')));
        return lines;
    }

    TempDir dir;
    fs::path log = dir / "log";
    // Set in this process, so the fake executables started from it inherit the log path. It is
    // declared after log because it is initialised from it.
    ScopedEnv log_env{"KELTO_FAKE_LOG", log.string()};
    FakeHttpServer ollama;
    std::string tags = R"({"models":[{"name":"llama3:latest"},{"name":"qwen2.5-coder:1.5b"}]})";
    std::vector<std::string> answer = {"feat: ", "add x"};
    int chat_status = 200;
    std::vector<std::string> chat_bodies;
    // The fixture is one holder itself, so a count of 1 means that no request and no watchdog has
    // a copy left.
    SidecarHandle sidecar;
    Runtime runtime;
    // Declared before tx and rx, which are only references to its two halves.
    std::pair<AiEventSender, AiEventReceiver> channel = make_channel<AiEvent>();
    AiEventSender& tx = channel.first;
    AiEventReceiver& rx = channel.second;
    std::vector<AiEvent> events;
};

// The untracked names are used when the diff holds nothing but white space. With neither, the run
// fails before it sends a status or contacts a server.
TEST_F(Engine, UntrackedFilesStandInForABlankDiff) {
    auto r = request(BackendMode::Auto);
    r.diff = "  \n\t\n";
    r.untracked_files = {"a.txt", "docs/b.md"};
    EXPECT_EQ(diff_for_prompt(r), "New untracked files:\na.txt\ndocs/b.md");
    r.untracked_files.clear();
    const auto result = generate(std::move(r));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "No staged or working-tree changes found to summarize.");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(chat_bodies.empty());
}

TEST_F(Engine, AutoStreamsFromOllamaAndSendsTheCleanedMessage) {
    // The three pieces form a fenced answer. The tokens reach the UI as they came, fence included,
    // and only the result and the Done event carry the cleaned text.
    answer = {"```\\n", "feat: add x\\n", "```"};
    const auto result = generate(request(BackendMode::Auto));
    ASSERT_TRUE(result) << result.error().outermost();
    EXPECT_EQ(*result, "feat: add x");
    EXPECT_EQ(events, (std::vector<AiEvent>{AiEvent::status("Ollama \u00B7 CPU (8 threads) \u00B7 qwen2.5-coder:1.5b"),
                                            AiEvent::token("```\n"), AiEvent::token("feat: add x\n"), AiEvent::token("```"),
                                            AiEvent::done("feat: add x")}));
    ASSERT_EQ(chat_bodies.size(), 1u);
    EXPECT_NE(chat_bodies[0].find("\"content\":\"Changed files: src/app.ts\\n\\nGit diff:\\ndiff --git"), std::string::npos);
    // The keep_alive_secs of 30 from request() goes to Ollama as a duration with a unit.
    EXPECT_NE(chat_bodies[0].find("\"keep_alive\":\"30s\""), std::string::npos);
}

TEST_F(Engine, AutoChoosesTheListedModel) {
    struct Case {
        std::string tags;
        std::string setting;
        std::string chatted;
    };
    const std::string two = R"({"models":[{"name":"llama3:latest"},{"name":"qwen2.5-coder:1.5b"}]})";
    // A listed setting is used as it is, "llama3" finds "llama3:latest", and a setting that is not
    // listed gives way to the first listed model. With an empty list there is nothing to choose
    // from, so the setting is sent unchanged.
    const Case cases[] = {
        {two, "qwen2.5-coder:1.5b", "qwen2.5-coder:1.5b"},
        {two, "qwen2.5-coder:3b", "llama3:latest"},
        {two, "llama3", "llama3:latest"},
        {R"({"models":[]})", "qwen2.5-coder:3b", "qwen2.5-coder:3b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        tags = c.tags;
        // generate() does not clear the bodies, and those of the previous case would fail the
        // comparison.
        chat_bodies.clear();
        ASSERT_TRUE(generate(request(BackendMode::Auto, c.setting)));
        EXPECT_EQ(chat_models(), std::vector<std::string>{c.chatted});
    }
}

TEST_F(Engine, AutoDoesNotFallBackOnceOllamaHasAnswered) {
    // The managed server is ready to run, so the empty log at the end shows a decision not to fall
    // back, not an inability to.
    install_managed();
    chat_status = 404;
    const auto result = generate(request(BackendMode::Auto));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "Ollama chat failed (404 Not Found): {\"error\":\"model not found\"}");
    EXPECT_TRUE(llama_log().empty());
}

// The unknown model name falls back to the first catalog row, whose file install_managed() put in
// place; that is why the statuses and the chat name qwen2.5-coder:1.5b. No Ollama status appears,
// because no executable is installed that could be started.
TEST_F(Engine, AutoWithoutOllamaGoesStraightToTheManagedServer) {
    install_managed();
    auto r = request(BackendMode::Auto, "no-such-model");
    ollama.stop();
    const auto result = generate(std::move(r));
    ASSERT_TRUE(result) << result.error().outermost();
    EXPECT_EQ(*result, "feat: fake answer");
    const auto statuses = texts_of(events, Kind::Status);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting CPU runtime (qwen2.5-coder:1.5b)...", "Generating via CPU (qwen2.5-coder:1.5b)..."}));
    EXPECT_EQ(llama_log(), (std::vector<std::string>{"llama-server", "chat model=qwen2.5-coder:1.5b"}));
    EXPECT_EQ(events.back(), AiEvent::done("feat: fake answer"));
}

TEST_F(Engine, AutoStartsALocalOllamaWhenOneIsInstalled) {
    install_fake_server(dir / "path/ollama");
    ScopedEnv models("KELTO_FAKE_OLLAMA_MODELS", "started:latest");
    ScopedEnv answer_env("KELTO_FAKE_ANSWER", "fix: from the started server");
    auto r = request(BackendMode::Auto);
    // A port on which nothing listens yet, so the first probe fails and the engine has to start
    // the executable itself.
    r.ollama_url = "http://localhost:" + std::to_string(pick_free_port().value());
    // The waits between attempts are short in the test timings, and a real process needs longer to
    // start listening, so more attempts are allowed.
    r.config.timings.ollama_ready_attempts = 300;
    const auto result = generate(std::move(r));
    ASSERT_TRUE(result) << result.error().outermost();
    EXPECT_EQ(*result, "fix: from the started server");
    const auto statuses = texts_of(events, Kind::Status);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting local Ollama...", "Ollama \u00B7 CPU (8 threads) \u00B7 started:latest"}));
    // Ends the processes by the pid lines they logged, as the fixture has no handle to the started
    // Ollama. The number begins after the four characters of "pid=".
    for (const auto& line : read_lines(log))
        if (line.starts_with("pid=")) ::kill(std::stoi(line.substr(4)), SIGKILL);
}

TEST_F(Engine, OllamaModeKeepsTheSettingAndReportsTheStartBeforeTryingIt) {
    // The 3b model is not in the server's list. Auto would switch to a listed one, but this mode
    // sends the setting unchanged.
    auto result = generate(request(BackendMode::Ollama, "qwen2.5-coder:3b"));
    ASSERT_TRUE(result);
    EXPECT_EQ(chat_models(), std::vector<std::string>{"qwen2.5-coder:3b"});
    EXPECT_EQ(texts_of(events, Kind::Status),
              std::vector<std::string>{"Streaming via Ollama (qwen2.5-coder:3b) \u00B7 CPU (8 threads)"});
    ollama.stop();
    result = generate(request(BackendMode::Ollama));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "ollama executable not found on this machine");
    // The status goes out before the executable is searched for, so it is there although nothing
    // could be started.
    EXPECT_EQ(events, std::vector<AiEvent>{AiEvent::status("Starting local Ollama...")});
}

// With the slashes left in, the path would be "///api/chat", which matches no handler, and the
// generation would fail.
TEST_F(Engine, TrailingSlashesStillReachOneChatPath) {
    auto r = request(BackendMode::Ollama);
    r.ollama_url += "//";
    ASSERT_TRUE(generate(std::move(r)));
    EXPECT_EQ(chat_bodies.size(), 1u);
}

// The answer is a single opening fence line, which cleaning removes. The failure comes after the
// stream has ended, and no Done event may follow.
TEST_F(Engine, AnAnswerThatCleansToNothingIsAFailure) {
    answer = {"```only a fence line"};
    const auto result = generate(request(BackendMode::Auto));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "The model returned an empty commit message");
    EXPECT_TRUE(texts_of(events, Kind::Done).empty());
}

// The setting is not in the tags list and is sent as it is; the answer comes through the
// /v1/chat/completions handler.
TEST_F(Engine, OpenAiCompatibleTalksToTheUrlWithTheSetting) {
    const auto result = generate(request(BackendMode::OpenAiCompatible, "my-model"));
    ASSERT_TRUE(result) << result.error().outermost();
    EXPECT_EQ(*result, "feat: add x");
    EXPECT_EQ(texts_of(events, Kind::Status), std::vector<std::string>{"Streaming via Local API (my-model)"});
    EXPECT_EQ(chat_models(), std::vector<std::string>{"my-model"});
}

TEST_F(Engine, TheJobReportsAFailureWithTheOutermostTextAndLetsTheChannelClose) {
    auto r = request(BackendMode::Ollama);
    r.diff.clear();
    {
        // A channel of its own is needed here: the fixture keeps tx for its whole life, so its
        // channel would never close.
        auto [job_tx, job_rx] = make_channel<AiEvent>();
        r.events = job_tx;
        runtime.run([r = std::move(r), job_tx = std::move(job_tx)](const TaskContext& ctx) mutable {
                   ai_commit_job(std::move(r), job_tx, ctx);
               }).get();
        // The job's captures may be destroyed shortly after get() returns, so the count is polled
        // and not checked once.
        EXPECT_TRUE(eventually([&] { return sidecar.holders() == 1; }));  // the request's holder is gone
        EXPECT_EQ(job_rx.try_receive(), AiEvent::failed("No staged or working-tree changes found to summarize."));
        EXPECT_TRUE(eventually([&] { return job_rx.is_closed(); }));
    }
}

// The whole first run of the managed path: runtime and model downloaded, server started, chat,
// watchdog.
class ManagedFirstRun : public Engine {
protected:
    // The base is set up first, so the Ollama server runs here too, although managed() does not
    // use it.
    void SetUp() override {
        Engine::SetUp();
        // The archive holds the bytes of the real fake server program, because the extracted file
        // is started later.
        make_zip(dir / "runtime.zip", {{.name = "bin/llama-server", .content = read_all(KELTO_FAKE_MODEL_SERVER)}});
        zip = read_all(dir / "runtime.zip");
        // Offers one release with one asset, whose download address leads back to this same
        // server. The address is put together when the request arrives, after start() has settled
        // the port.
        services.server.Get("/repos/ggml-org/llama.cpp/releases", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"([{"assets":[{"name":"llama-b1-bin-ubuntu-vulkan-x64.zip","browser_download_url":")" + services.url() +
                                R"(/runtime.zip"}]}])",
                            "application/json");
        });
        services.server.Get("/runtime.zip", [this](const httplib::Request&, httplib::Response& res) { res.set_content(zip, "application/zip"); });
        // Serves 100000 bytes for whatever model file is asked for. The run accepts that, although
        // the catalog row says 986 MB.
        services.server.Get(R"(/Qwen/.*)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'g'), "application/octet-stream");
        });
        services.start();
    }
    void TearDown() override {
        // Stopped before the base is torn down, because its handlers read zip.
        services.stop();
        Engine::TearDown();
    }
    // Without a name the request has no GPU and takes the CPU path. The endpoints from request()
    // are replaced, so downloads go to the services server.
    CommitRequest managed(std::optional<std::string> gpu = std::nullopt) {
        auto r = request(BackendMode::ManagedSidecar);
        r.hardware.gpu_name = gpu;
        r.config.endpoints = {.release_api = services.url(), .model_hub = services.url()};
        return r;
    }
    FakeHttpServer services;
    std::string zip;
};

TEST_F(ManagedFirstRun, StatusesInOrderAndAWatchdogAfterwards) {
    auto r = managed();
    r.keep_alive_secs = 0;
    const auto result = generate(std::move(r));
    ASSERT_TRUE(result) << result.error().outermost();
    auto statuses = texts_of(events, Kind::Status);
    std::vector<std::string> kinds;
    for (const auto& s : statuses) {
        // Progress messages repeat a stage with a changing end after "... ". Cutting three
        // characters past the match keeps the dots, and a message that ends in the dots has no
        // such match and stays whole.
        const auto cut = s.find("... ");
        kinds.push_back(cut == std::string::npos ? s : s.substr(0, cut + 3));
    }
    // std::unique removes only neighbouring repeats, so a stage that came back later would still
    // show up and fail the comparison.
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"Locating standalone Vulkan/CPU AI runtime...", "Downloading AI runtime (one-time)...",
                                               "Extracting AI runtime...", "Downloading AI model (one-time, 986 MB)...",
                                               "Downloading qwen2.5-coder:1.5b (one-time)...", "Starting CPU runtime (qwen2.5-coder:1.5b)...",
                                               "Generating via CPU (qwen2.5-coder:1.5b)..."}));
    EXPECT_TRUE(fs::exists(dir / "data/Kelto/models/Qwen2.5-Coder-1.5B-Instruct-Q4_K_M.gguf"));
    // The server outlives the generation that started it; only the watchdog takes it away.
    EXPECT_TRUE(sidecar.with_slot([](auto& slot) { return slot.has_value(); }));
    // keep-alive 0: the watchdog stops the server after its shortest sleep (5 x 20 ms).
    EXPECT_TRUE(eventually([&] { return !sidecar.with_slot([](auto& slot) { return slot.has_value(); }); }, 2s));
}

// The GPU start fails and is repeated on the processor without a new status, so the user still
// reads GPU in the second message.
TEST_F(ManagedFirstRun, AGpuFailureRetriedOnTheProcessorKeepsTheGpuLabel) {
    install_managed();
    ScopedEnv gpu_fails("KELTO_FAKE_GPU_FAILS", "1");
    const auto result = generate(managed("NVIDIA GeForce RTX 3060"));
    ASSERT_TRUE(result) << result.error().outermost();
    EXPECT_EQ(texts_of(events, Kind::Status), (std::vector<std::string>{"Starting Vulkan GPU runtime (qwen2.5-coder:1.5b)...",
                                                                        "Generating via GPU (qwen2.5-coder:1.5b)..."}));
}

TEST_F(ManagedFirstRun, AFailingChatArmsNoWatchdog) {
    install_managed();
    ScopedEnv refuse("KELTO_FAKE_CHAT_STATUS", "500");
    auto r = managed();
    // With 0, an armed watchdog would stop the server after about 100 ms. The sleep of 300 ms
    // below leaves it ample time, so a server still recorded then means that none was armed.
    r.keep_alive_secs = 0;
    const auto result = generate(std::move(r));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().outermost(), "OpenAI-compatible endpoint failed (500 Internal Server Error): chat refused");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(sidecar.with_slot([](auto& slot) { return slot.has_value(); }));  // still running
    EXPECT_TRUE(eventually([&] { return sidecar.holders() == 1; }));  // no watchdog holds a copy
}

// The same process id and a single start line in the log show the reuse. The first watchdog sleeps
// 30 test seconds of 20 ms, that is 600 ms, so the second generation normally begins well before
// it wakes.
TEST_F(ManagedFirstRun, TheNextGenerationReusesTheServer) {
    install_managed();
    ASSERT_TRUE(generate(managed()));
    // Read under the slot's lock. The slot must hold a record here, which the successful
    // generation before it has left.
    const long pid = sidecar.with_slot([](auto& slot) { return slot->child.id(); });
    ASSERT_TRUE(generate(managed()));
    EXPECT_EQ(sidecar.with_slot([](auto& slot) { return slot->child.id(); }), pid);
    EXPECT_EQ(llama_log(), (std::vector<std::string>{"llama-server", "chat model=qwen2.5-coder:1.5b", "chat model=qwen2.5-coder:1.5b"}));
}

}  // namespace
}  // namespace kelto
