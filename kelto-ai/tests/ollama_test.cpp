/*
 * Tests the Ollama client from its JSON text up to starting the program itself. Request building
 * and reply parsing are checked on plain strings, listing and unloading against an HTTP server
 * with fixed routes, and streamed chat against a raw server that controls exactly which bytes are
 * written and when. The auto-start tests put scripts or a fake server where the executable is
 * looked up, then run ensure_ollama_running inside a Runtime and wait for its result. Time bounds
 * are chosen so that a client that merely waited for the server would fail.
 */
#include "kelto-ai/ollama.hpp"

#include "kelto-ai/tests/chat_run.hpp"
#include "kelto-ai/tests/fake_servers.hpp"
#include "kelto-ai/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace kelto {
namespace {

using namespace std::chrono_literals;
using namespace kelto::testing;

// The comparison is on the exact text, so key order and the absence of spaces matter. The stream
// flag and the options are not set in the request above; the function supplies them.
TEST(OllamaJson, ChatRequestIsCompactAndOrdered) {
    OllamaChatRequest request{.model = "m", .messages = {{"system", "say \"hi\" \\ now\n"}, {"user", "diff"}}, .keep_alive = "30s"};
    EXPECT_EQ(ollama_chat_request_json(request),
              R"({"model":"m","messages":[{"role":"system","content":"say \"hi\" \\ now\n"},{"role":"user","content":"diff"}],)"
              R"("stream":true,"keep_alive":"30s","options":{"temperature":0.2,"num_predict":256}})");
}

// keep_alive is the number 0 here, while a chat request sends it as a string with a unit, such as
// "30s".
TEST(OllamaJson, UnloadBody) {
    EXPECT_EQ(ollama_unload_json("qwen2.5-coder:1.5b"), R"({"model":"qwen2.5-coder:1.5b","keep_alive":0})");
}

TEST(OllamaJson, ChatChunks) {
    struct Case {
        std::string_view line;
        std::optional<std::pair<std::string, bool>> chunk;  // none: a blank line
    };
    // A carriage return at the end of a line is tolerated. A missing or null message, or one
    // without content, gives an empty text, and a missing done means false. A null error counts as
    // no error, and unknown keys are skipped.
    const Case ok[] = {
        {R"({"message":{"role":"assistant","content":"Hello"},"done":false})", std::pair<std::string, bool>{"Hello", false}},
        {"{\"message\":{\"content\":\"Hello\"},\"done\":false}\r", std::pair<std::string, bool>{"Hello", false}},
        {R"({"done":true})", std::pair<std::string, bool>{"", true}},
        {R"({"message":null})", std::pair<std::string, bool>{"", false}},
        {R"({"message":{}})", std::pair<std::string, bool>{"", false}},
        {R"({"error":null,"extra":[1,{"x":null}],"model":"m"})", std::pair<std::string, bool>{"", false}},
        {"   \t ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : ok) {
        SCOPED_TRACE(c.line);
        const auto parsed = parse_ollama_chat_chunk(c.line);
        ASSERT_TRUE(parsed) << parsed.error().full_text();
        // Two layers are checked: the result says whether the line was acceptable, and the
        // optional inside it whether the line held a chunk at all. A blank line is a success
        // without a chunk.
        ASSERT_EQ(parsed->has_value(), c.chunk.has_value());
        if (c.chunk) {
            EXPECT_EQ((*parsed)->content, c.chunk->first);
            EXPECT_EQ((*parsed)->done, c.chunk->second);
        }
    }
    struct Bad {
        std::string_view line;
        std::string_view error;
    };
    // An error text wins even when the same line carries content. Null is accepted for message as
    // a whole but not for done or content. The quoted line is trimmed first: the third case loses
    // its outer spaces but keeps the stray x.
    const Bad bad[] = {
        {R"({"message":{"content":"Hi"},"error":"model not found"})", "Ollama error: model not found"},
        {"not json", "invalid Ollama stream chunk: not json"},
        {R"( {"done":true} x )", R"(invalid Ollama stream chunk: {"done":true} x)"},
        {R"({"done":null})", R"(invalid Ollama stream chunk: {"done":null})"},
        {R"({"message":{"content":null}})", R"(invalid Ollama stream chunk: {"message":{"content":null}})"},
        {R"({"message":"text"})", R"(invalid Ollama stream chunk: {"message":"text"})"},
        {R"({"error":5})", R"(invalid Ollama stream chunk: {"error":5})"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.line);
        const auto parsed = parse_ollama_chat_chunk(c.line);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().outermost(), c.error);
    }
    // The JSON reader's message stays as the inner cause.
    EXPECT_NE(parse_ollama_chat_chunk("not json").error().cause(), "invalid Ollama stream chunk: not json");
}

// A missing models key means an empty list, but a null one is an error. One entry without a name
// fails the whole list instead of being skipped, and so does text after the closing brace.
TEST(OllamaJson, Tags) {
    EXPECT_EQ(parse_ollama_tags("{}").value(), std::vector<std::string>{});
    EXPECT_EQ(parse_ollama_tags(R"({"models":[]})").value(), std::vector<std::string>{});
    EXPECT_EQ(parse_ollama_tags(R"({"models":[{"name":"b","size":1},{"digest":"x","name":"a"}],"x":1})").value(),
              (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(parse_ollama_tags(R"({"models":[{"name":"b"},{"size":1}]})"));
    EXPECT_FALSE(parse_ollama_tags(R"({"models":null})"));
    EXPECT_FALSE(parse_ollama_tags(R"({"models":[]} trailing)"));
}

// The handlers read the status and body fields on each request, so a test can change them between
// two calls without restarting the server.
class OllamaServer : public ::testing::Test {
protected:
    void SetUp() override {
        fake.server.Get("/api/tags", [this](const httplib::Request&, httplib::Response& res) {
            ++tag_requests;
            res.status = tags_status;
            res.set_content(tags_body, "application/json");
        });
        // Reached only if the path of the base URL is kept in front of /api/tags.
        fake.server.Get("/ollama/api/tags", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"models":[{"name":"under-path"}]})", "application/json");
        });
        fake.server.Get("/slow/api/tags", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(1500ms);
            res.set_content("{}", "application/json");
        });
        fake.server.Post("/api/generate", [this](const httplib::Request& req, httplib::Response& res) {
            // Recorded before the status is set, so an unload that is answered with a failure
            // leaves its body here as well.
            unload_bodies.push_back(req.body);
            unload_types.push_back(req.get_header_value("Content-Type"));
            res.status = unload_status;
            res.set_content("{\"done\":true}", "application/json");
        });
        fake.start();
    }
    void TearDown() override {
        fake.stop();  // before the values its handlers read are gone
    }

    FakeHttpServer fake;
    AiTimings timings = fast_timings();
    int tags_status = 200;
    std::string tags_body = R"({"models":[{"name":"llama3:latest"},{"name":"qwen2.5-coder:1.5b"}]})";
    int tag_requests = 0;
    int unload_status = 200;
    std::vector<std::string> unload_bodies;
    std::vector<std::string> unload_types;
};

TEST_F(OllamaServer, ListsTheNamesInOrderWhateverTrailingSlashes) {
    for (const std::string& suffix : {std::string(), std::string("/"), std::string("///")}) {
        const auto names = list_ollama_models(fake.url() + suffix, timings);
        ASSERT_TRUE(names) << names.error().outermost();
        EXPECT_EQ(*names, (std::vector<std::string>{"llama3:latest", "qwen2.5-coder:1.5b"}));
    }
    EXPECT_EQ(list_ollama_models(fake.url() + "/ollama", timings).value(), std::vector<std::string>{"under-path"});
}

// 299 and 300 mark the edge: any list of names with a status up to 299 is accepted, while 300 is
// already a failure. A good status with an undecodable body fails with a different message, of
// which only the beginning is compared.
TEST_F(OllamaServer, ListStatusAndBodyFailures) {
    tags_status = 404;
    EXPECT_EQ(list_ollama_models(fake.url(), timings).error().outermost(), "Ollama returned HTTP 404 Not Found");
    tags_status = 299;
    EXPECT_TRUE(list_ollama_models(fake.url(), timings));
    tags_status = 300;
    EXPECT_EQ(list_ollama_models(fake.url(), timings).error().outermost(), "Ollama returned HTTP 300 Multiple Choices");
    tags_status = 200;
    tags_body = R"({"models":[{"size":1}]})";
    EXPECT_TRUE(list_ollama_models(fake.url(), timings).error().outermost().starts_with("error decoding response body"));
}

// The server answers after 1500 ms, so finishing within 1200 ms can only come from the 300 ms
// limit.
TEST_F(OllamaServer, ASlowListTimesOut) {
    timings.list_timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const auto names = list_ollama_models(fake.url() + "/slow", timings);
    ASSERT_FALSE(names);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1200ms);
}

// TearDown stops the server again, so stop() has to cope with a second call.
TEST_F(OllamaServer, NothingListening) {
    fake.stop();
    EXPECT_FALSE(list_ollama_models(fake.url(), timings));
}

TEST_F(OllamaServer, UnloadPostsTheModelWithKeepAliveZero) {
    ASSERT_TRUE(unload_ollama_model(fake.url() + "/", "qwen2.5-coder:1.5b", timings));
    ASSERT_EQ(unload_bodies.size(), 1u);
    EXPECT_EQ(unload_bodies[0], R"({"model":"qwen2.5-coder:1.5b","keep_alive":0})");
    EXPECT_EQ(unload_types[0], "application/json");
    unload_status = 404;
    EXPECT_EQ(unload_ollama_model(fake.url(), "m", timings).error().outermost(), "Ollama unload failed with HTTP 404 Not Found");
}

// The suffix is appended to the server's URL to try base URLs with extra slashes. The fixed
// values, such as 15 seconds of keep-alive, reappear in the exact request body that the first chat
// test expects.
ChatRun chat_against(RawHttpServer::Handler handler, std::string suffix = "", AiTimings timings = fast_timings()) {
    return run_chat(std::move(handler), [&](const std::string& url, Sender<AiEvent>& tx) {
        return stream_ollama_chat({.base_url = url + suffix, .model = "m", .keep_alive_secs = 15, .system = "S", .user = "U"}, tx, timings);
    });
}

// Pieces are written exactly as given and need not match lines, so a test can cut a line anywhere.
// They are captured by value because the handler runs after this function has returned. Without a
// Content-Length, the end of the connection ends the stream.
RawHttpServer::Handler ndjson(std::vector<std::string> pieces, std::chrono::milliseconds gap = 0ms) {
    return [pieces, gap](const RawRequest&, RawConnection& c) {
        c.write("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n\r\n");
        for (const auto& p : pieces) {
            if (!c.write(p)) return;
            if (gap > 0ms && !c.pause(gap)) return;
        }
    };
}

// The second line is cut inside the word "content", so the client has to keep the unfinished part
// until the rest arrives. Blank lines are skipped, and the chunk with empty content sends no
// token: four chunks give three tokens. The two slashes after the base URL must not show up in the
// request target.
TEST(OllamaChat, TokensArriveInOrderAndTheRequestIsExact) {
    const auto run = chat_against(ndjson({"{\"message\":{\"content\":\"feat\"},\"done\":false}\n{\"message\":{\"con",
                                          "tent\":\": add\"},\"done\":false}\r\n\n   \n{\"message\":{\"content\":\"\"},\"done\":false}\n",
                                          "{\"message\":{\"content\":\" x\"},\"done\":true}\n"}),
                                  "//");
    ASSERT_TRUE(run.answer) << run.answer.error().outermost();
    EXPECT_EQ(*run.answer, "feat: add x");
    EXPECT_EQ(run.tokens, (std::vector<std::string>{"feat", ": add", " x"}));
    ASSERT_EQ(run.requests.size(), 1u);
    EXPECT_EQ(run.requests[0].method, "POST");
    EXPECT_EQ(run.requests[0].target, "/api/chat");
    EXPECT_EQ(run.requests[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(run.requests[0].header("User-Agent"));
    EXPECT_EQ(run.requests[0].body,
              R"({"model":"m","messages":[{"role":"system","content":"S"},{"role":"user","content":"U"}],"stream":true,)"
              R"("keep_alive":"15s","options":{"temperature":0.2,"num_predict":256}})");
}

// The stream ends without a newline and without a done chunk. What is left over is still parsed as
// a line, and the answer counts as complete.
TEST(OllamaChat, ALastLineWithoutNewlineStillCounts) {
    const auto run = chat_against(ndjson({"{\"message\":{\"content\":\"a\"}}\n{\"message\":{\"content\":\"b\"}}"}));
    ASSERT_TRUE(run.answer);
    EXPECT_EQ(*run.answer, "ab");
    EXPECT_EQ(run.tokens, (std::vector<std::string>{"a", "b"}));
}

// The "b" line arrives in the same piece as the done chunk, so it must be ignored even though it
// has already been received. The server then waits 3 seconds before its next piece; the 2-second
// bound shows that the client had returned by then.
TEST(OllamaChat, NothingAfterTheDoneChunkIsRead) {
    const auto start = std::chrono::steady_clock::now();
    const auto run = chat_against(ndjson({"{\"message\":{\"content\":\"a\"},\"done\":true}\n{\"message\":{\"content\":\"b\"}}\n",
                                          "never: this would not parse\n"},
                                         3s));
    ASSERT_TRUE(run.answer);
    EXPECT_EQ(*run.answer, "a");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);  // did not wait for the rest
}

// A token sent before the failure is not taken back: the answer is an error, yet "a" has reached
// the receiver. The last case shows that an unfinished line at the end of the stream is checked
// too.
TEST(OllamaChat, LineFailures) {
    auto run = chat_against(ndjson({"{\"message\":{\"content\":\"a\"}}\n{\"error\":\"out of memory\"}\n"}));
    EXPECT_EQ(run.answer.error().outermost(), "Ollama error: out of memory");
    EXPECT_EQ(run.tokens, std::vector<std::string>{"a"});
    run = chat_against(ndjson({"{\"message\":{\"content\":\"a\"}}\n{broken}\n"}));
    EXPECT_EQ(run.answer.error().outermost(), "invalid Ollama stream chunk: {broken}");
    run = chat_against(ndjson({"{broken"}));
    EXPECT_EQ(run.answer.error().outermost(), "invalid Ollama stream chunk: {broken");
}

// The byte FF is never valid in UTF-8, so the message carries the replacement character, EF BF BD,
// in its place. Content-Length counts the raw body, where that byte is one of the 32.
TEST(OllamaChat, AnErrorStatusCarriesTheBodyText) {
    const auto run = chat_against([](const RawRequest&, RawConnection& c) {
        c.write(raw_response("404 Not Found", {"Content-Length: 32"}, "{\"error\":\"model 'm' not found\xFF\"}"));
    });
    EXPECT_EQ(run.answer.error().outermost(), "Ollama chat failed (404 Not Found): {\"error\":\"model 'm' not found\xEF\xBF\xBD\"}");
}

// A hundred pieces with 20 ms between them would take about 2 seconds. A limit on each single read
// would never fire, since data keeps coming, so ending within 1500 ms requires one deadline for
// the whole exchange. Tokens received before it stay delivered.
TEST(OllamaChat, TheTimeOutCoversTheWholeStreamEvenWhilePiecesKeepComing) {
    AiTimings timings = fast_timings();
    timings.chat_timeout = 400ms;
    std::vector<std::string> pieces(100, "{\"message\":{\"content\":\"x\"}}\n");
    const auto start = std::chrono::steady_clock::now();
    const auto run = chat_against(ndjson(pieces, 20ms), "", timings);
    ASSERT_FALSE(run.answer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_FALSE(run.tokens.empty());
}

TEST(OllamaChat, ARefusedConnectionFails) {
    auto [tx, rx] = make_channel<AiEvent>();
    const auto answer = stream_ollama_chat({.base_url = "http://127.0.0.1:9", .model = "m"}, tx, fast_timings());
    ASSERT_FALSE(answer);
}

// The port is always present in the result: 80 for http and 443 for https when the URL names none.
// User name and path are dropped, upper case is kept, and an IPv6 address keeps its brackets.
TEST(OllamaAutoStart, HostOfTheUrl) {
    EXPECT_EQ(ollama_host_of("http://127.0.0.1:11434"), "127.0.0.1:11434");
    EXPECT_EQ(ollama_host_of("http://localhost:8080/ollama/"), "localhost:8080");
    EXPECT_EQ(ollama_host_of("http://LOCALHOST"), "LOCALHOST:80");
    EXPECT_EQ(ollama_host_of("https://user@host"), "host:443");
    EXPECT_EQ(ollama_host_of("http://[::1]:5000/x"), "[::1]:5000");
    EXPECT_EQ(ollama_host_of("http://[::1]"), "[::1]:80");
}

// p1 comes first on the search path, but its match is a folder, so the search goes on to p2. Once
// the copy under data/Programs exists, it wins although the one on the path is still there.
TEST(OllamaAutoStart, FindsTheInstalledExecutableBeforeThePathOne) {
    const TempDir dir;
    AiPlaces places = places_in(dir);
    places.search_path = (dir / "p1").string() + ":" + (dir / "p2").string();
    EXPECT_FALSE(find_ollama_exe(places));
    dir.mkdir("p1/ollama");  // a folder does not count
    EXPECT_FALSE(find_ollama_exe(places));
    const auto on_path = write_script(dir, "p2/ollama", "exit 0\n");
    EXPECT_EQ(find_ollama_exe(places), on_path);
    const auto installed = write_script(dir, "data/Programs/Ollama/ollama", "exit 0\n");
    EXPECT_EQ(find_ollama_exe(places), installed);
}

// The three errors show the order of the steps: the address is checked before any search, the
// search comes before the spawn. LOCALHOST gets past the first step, so the host is compared
// without regard to case. A plain file is found by the search and fails only when it is run.
TEST(OllamaAutoStart, OnlyForLocalUrls) {
    const TempDir dir;
    Runtime runtime;
    AiEngineConfig config{.timings = fast_timings(), .places = places_in(dir)};
    const auto run = [&](std::string url) {
        return runtime.run([&](const TaskContext& ctx) { return ensure_ollama_running(url, config, ctx); }).get();
    };
    EXPECT_EQ(run("http://192.168.1.20:11434").error().outermost(), "Auto-start is only supported for local Ollama URLs");
    EXPECT_EQ(run("http://LOCALHOST:1").error().outermost(), "ollama executable not found on this machine");
    dir.write("path/ollama", "not executable");
    const auto spawn = run("http://127.0.0.1:1");
    EXPECT_EQ(spawn.error().outermost(), "failed to spawn `ollama serve`");
}

// The variables must be set before the server is spawned, because a child process receives its
// environment at that moment. The fake server logs two lines: how it was started, and its process
// id.
TEST(OllamaAutoStart, StartsServeOnTheUrlsHostAndReturnsItsModels) {
    const TempDir dir;
    const auto log = dir / "log";
    ::setenv("KELTO_FAKE_LOG", log.c_str(), 1);
    ::setenv("KELTO_FAKE_OLLAMA_MODELS", "a:1,b:2", 1);
    install_fake_server(dir / "path/ollama");
    const auto port = pick_free_port().value();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    Runtime runtime;
    AiEngineConfig config{.timings = fast_timings(), .places = places_in(dir)};
    // Leaves plenty of attempts for a real process to start listening.
    config.timings.ollama_ready_attempts = 200;
    const auto names = runtime.run([&](const TaskContext& ctx) { return ensure_ollama_running(url, config, ctx); }).get();
    ASSERT_TRUE(names) << names.error().outermost();
    EXPECT_EQ(*names, (std::vector<std::string>{"a:1", "b:2"}));
    const auto lines = read_lines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ollama serve OLLAMA_HOST=127.0.0.1:" + std::to_string(port));
    // Nothing in the program stops it: the test does, by its id.
    ASSERT_TRUE(lines[1].starts_with("pid="));
    ::kill(std::stoi(lines[1].substr(4)), SIGKILL);
    ::unsetenv("KELTO_FAKE_LOG");
    ::unsetenv("KELTO_FAKE_OLLAMA_MODELS");
}

// The script writes its marker and exits, so nothing ever answers at the URL and all five attempts
// fail.
TEST(OllamaAutoStart, GivesUpAfterTheLastAttempt) {
    const TempDir dir;
    const auto marker = dir / "started";
    write_script(dir, "path/ollama", "echo \"$1 $OLLAMA_HOST\" > '" + marker.string() + "'\n");
    Runtime runtime;
    AiEngineConfig config{.timings = fast_timings(), .places = places_in(dir)};
    config.timings.ollama_ready_attempts = 5;
    const auto names = runtime.run([&](const TaskContext& ctx) { return ensure_ollama_running("http://127.0.0.1:9", config, ctx); }).get();
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().outermost(), "Ollama did not become ready at http://127.0.0.1:9 within 10s");
    // The script runs as a separate process and may write the marker late, so the check is
    // repeated. The text proves both the serve argument and the host passed in OLLAMA_HOST.
    EXPECT_TRUE(eventually([&] { return read_lines(marker) == std::vector<std::string>{"serve 127.0.0.1:9"}; }));
}

}  // namespace
}  // namespace kelto
