// The AI engine's own cost: from the request to the first streamed token against a server on
// 127.0.0.1 that answers at once (beside the same exchange done with a bare socket, so the
// difference is what the engine adds), and the prompt preparation of a 1 MB diff.

#include "kelto-ai/diff_prep.hpp"
#include "kelto-ai/engine.hpp"
#include "kelto-ai/ollama.hpp"
#include "kelto-ai/prompt.hpp"
#include "kelto-ai/tests/raw_http_server.hpp"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace kelto {
namespace {

using Clock = std::chrono::steady_clock;
using testing::RawConnection;
using testing::RawHttpServer;
using testing::RawRequest;

// A diff of `bytes` bytes: source files with ordinary hunks, a lock file and a binary file.
std::string make_diff(std::size_t bytes) {
    std::string diff = "diff --git a/package-lock.json b/package-lock.json\n@@ -1 +1 @@\n-{}\n+{\"v\":2}\n"
                       "diff --git a/logo.png b/logo.png\nBinary files a/logo.png and b/logo.png differ\n";
    for (int file = 0; diff.size() < bytes; ++file) {
        diff += "diff --git a/src/module" + std::to_string(file) + ".ts b/src/module" + std::to_string(file) + ".ts\n";
        diff += "index 1234567..89abcde 100644\n--- a/src/module" + std::to_string(file) + ".ts\n+++ b/src/module" +
                std::to_string(file) + ".ts\n@@ -10,7 +10,9 @@ export function handler() {\n";
        for (int line = 0; line < 40 && diff.size() < bytes; ++line)
            diff += (line % 3 == 0 ? "-" : line % 3 == 1 ? "+" : " ") + std::string("  const value") + std::to_string(line) +
                    " = compute(input, \"caf\xC3\xA9\", " + std::to_string(line * 7) + ");\n";
    }
    diff.resize(bytes);
    return diff;
}

std::string ndjson_answer() {
    const std::string body = "{\"message\":{\"role\":\"assistant\",\"content\":\"feat: add\"},\"done\":false}\n{\"done\":true}\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string tags_answer() {
    const std::string body = "{\"models\":[{\"name\":\"qwen2.5-coder:1.5b\"}]}";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Answers every request at once: the model list or a one-token chat.
RawHttpServer instant_server() {
    return RawHttpServer([](const RawRequest& r, RawConnection& c) { c.write(r.target == "/api/tags" ? tags_answer() : ndjson_answer()); });
}

CommitPrompt typical_prompt() {
    return build_commit_prompt(prepare_diff_for_prompt(make_diff(40000), kPromptDiffBudget), CommitStyle::Conventional,
                               CommitLanguage::English);
}

// The time from the start of the call to the first event on the channel.
template <class Call>
void time_first_event(benchmark::State& state, Call call) {
    for (auto _ : state) {
        auto [events, receiver] = make_channel<AiEvent>();
        Clock::time_point first{};
        receiver.set_wakeup([&] {
            if (first == Clock::time_point{}) first = Clock::now();
        });
        const auto start = Clock::now();
        call(events);
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
    }
}

void BM_OllamaChatFirstToken(benchmark::State& state) {
    auto server = instant_server();
    const auto prompt = typical_prompt();
    const OllamaChat chat{.base_url = server.url(), .model = "qwen2.5-coder:1.5b", .system = prompt.system, .user = prompt.user};
    time_first_event(state, [&](const AiEventSender& events) { benchmark::DoNotOptimize(stream_ollama_chat(chat, events, AiTimings{})); });
}
BENCHMARK(BM_OllamaChatFirstToken)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same request written to a socket by hand, timed to the first byte of the answer's body.
void BM_BareSocketFirstByte(benchmark::State& state) {
    auto server = instant_server();
    const auto prompt = typical_prompt();
    const std::string body = ollama_chat_request_json(
        {.model = "qwen2.5-coder:1.5b", .messages = {{"system", prompt.system}, {"user", prompt.user}}, .keep_alive = "30s"});
    const std::string request = "POST /api/chat HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nContent-Type: application/json\r\n"
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (auto _ : state) {
        const auto start = Clock::now();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(server.port()));
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::send(fd, request.data(), request.size(), 0);
        std::string got;
        char buffer[4096];
        while (got.find("\r\n\r\n") == std::string::npos || got.size() <= got.find("\r\n\r\n") + 4) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        const auto first = Clock::now();
        ::close(fd);
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
    }
}
BENCHMARK(BM_BareSocketFirstByte)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole engine in Ollama mode, from the view's request to the first token: diff preparation,
// prompt, model list, chat. The status sent before the chat is the first event, so the wake-up
// counts the second one.
void BM_EngineFirstToken(benchmark::State& state) {
    auto server = instant_server();
    const std::string diff = make_diff(static_cast<std::size_t>(state.range(0)));
    Runtime runtime;
    for (auto _ : state) {
        auto [events, receiver] = make_channel<AiEvent>();
        int seen = 0;
        Clock::time_point token{};
        receiver.set_wakeup([&] {
            if (++seen == 2) token = Clock::now();
        });
        CommitRequest request{.hardware = {8, "cpu", std::nullopt, std::nullopt},
                              .diff = diff,
                              .ollama_url = server.url(),
                              .backend = BackendMode::Ollama,
                              .events = events,
                              .config = {.places = {}}};
        const auto start = Clock::now();
        auto done = runtime.run([request = std::move(request)](const TaskContext& ctx) mutable {
            return generate_commit_message(std::move(request), ctx).has_value();
        });
        if (!done.get()) state.SkipWithError("generation failed");
        state.SetIterationTime(std::chrono::duration<double>(token - start).count());
    }
}
BENCHMARK(BM_EngineFirstToken)->Arg(40 << 10)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PromptPreparation1MB(benchmark::State& state) {
    const std::string diff = make_diff(1 << 20);
    for (auto _ : state) {
        const auto prepared = prepare_diff_for_prompt(diff, kPromptDiffBudget);
        const auto prompt = build_commit_prompt(prepared, CommitStyle::Conventional, CommitLanguage::English);
        benchmark::DoNotOptimize(ollama_chat_request_json(
            {.model = "qwen2.5-coder:1.5b", .messages = {{"system", prompt.system}, {"user", prompt.user}}, .keep_alive = "30s"}));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(diff.size()));
}
BENCHMARK(BM_PromptPreparation1MB)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelto
