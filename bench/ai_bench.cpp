// The AI engine's own cost: from the request to the first streamed token against a server on
// 127.0.0.1 that answers at once (beside the same exchange done with a bare socket, so the
// ratio shows what the engine adds), and the prompt preparation of a 1 MB diff.

#include "kelto-ai/diff_prep.hpp"
#include "kelto-ai/engine.hpp"
#include "kelto-ai/ollama.hpp"
#include "kelto-ai/prompt.hpp"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kelto {
namespace {

using Clock = std::chrono::steady_clock;

// A diff of `bytes` bytes: source files with ordinary hunks, a lock file and a binary file.
std::string make_diff(std::size_t bytes) {
    // The two leading entries are a lock file and a binary notice, so every sample of usable size
    // holds content other than source code.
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
    // The last line added usually overshoots, so the text is cut to the exact size. The cut may
    // fall inside a line, or between the two bytes of the accented letter.
    diff.resize(bytes);
    return diff;
}

// Two lines of newline-delimited JSON: the first carries the only piece of text, the second ends
// the stream. Content-Length is computed from the body, so the text can be changed without
// touching the header.
std::string ndjson_answer() {
    const std::string body = "{\"message\":{\"role\":\"assistant\",\"content\":\"feat: add\"},\"done\":false}\n{\"done\":true}\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The listed model has the same name as the one the chat benchmark asks for.
std::string tags_answer() {
    const std::string body = "{\"models\":[{\"name\":\"qwen2.5-coder:1.5b\"}]}";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Answers every request at once, on one thread that also accepts the connections, so no thread
// is started per request: the model list or a one-token chat.
class InstantServer {
public:
    // The port in `addr` stays zero, so the kernel picks a free one at bind and getsockname reads
    // it back. Listening starts before the constructor returns, so a client can connect even if
    // the thread has not reached accept yet.
    InstantServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listener_, 64);
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting the listener down wakes the accept that the thread is blocked in. It then returns
    // an error, serve() leaves its loop, and the join can finish; without the wake-up the join
    // would wait forever.
    ~InstantServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    // Handles one connection at a time: read a full request, send the canned answer, close. Both
    // answers are built before the loop, so no request pays for them. A failed accept ends the
    // thread, which is how the destructor stops it.
    void serve() {
        const std::string tags = tags_answer();
        const std::string chat = ndjson_answer();
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            // Without this option the kernel may hold back small segments while waiting for
            // acknowledgements, which would add delay to the times measured.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::string request;
            char buffer[65536];
            // The full request length in bytes; npos means that the end of the headers has not
            // been seen yet.
            std::size_t want = std::string::npos;
            // A request can arrive in several pieces, so reading goes on until the headers and the
            // announced body are complete. A closed connection or an error also ends the loop.
            while (want == std::string::npos || request.size() < want) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
                const auto head_end = request.find("\r\n\r\n");
                if (want == std::string::npos && head_end != std::string::npos) {
                    // The value starts 16 characters after the match, the length of
                    // "Content-Length: ". A match beyond the header end belongs to the body and
                    // counts as no length. With headers ending at 120 and a length of 500, `want`
                    // is 120 + 4 + 500 = 624; a GET without a length stops at 124.
                    const auto at = request.find("Content-Length: ");
                    want = head_end + 4 + (at == std::string::npos || at > head_end ? 0 : std::stoul(request.substr(at + 16)));
                }
            }
            // Any request other than the model list gets the chat answer, whatever its path.
            const std::string& answer = request.starts_with("GET /api/tags") ? tags : chat;
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Both the engine and the bare socket send the prompt made here, from a 40,000-byte diff. It is
// built before the timed loop, so its cost is in neither time.
CommitPrompt typical_prompt() {
    return build_commit_prompt(prepare_diff_for_prompt(make_diff(40000), kPromptDiffBudget), CommitStyle::Conventional,
                               CommitLanguage::English);
}

// Returns the seconds from the call to the first event on the channel, not to the end of the
// stream. The wake-up callback notes the time, and the rest of the answer is still consumed before
// this returns.
double ollama_first_token(const OllamaChat& chat) {
    auto [events, receiver] = make_channel<AiEvent>();
    // The default time point stands for "no event yet", so later wake-ups leave the first time
    // unchanged.
    Clock::time_point first{};
    receiver.set_wakeup([&] {
        if (first == Clock::time_point{}) first = Clock::now();
    });
    const auto start = Clock::now();
    benchmark::DoNotOptimize(stream_ollama_chat(chat, events, AiTimings{}));
    return std::chrono::duration<double>(first - start).count();
}

// The same request written to a socket by hand, timed to the first byte of the answer's body.
double bare_socket_first_byte(int port, const std::string& request) {
    const auto start = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::send(fd, request.data(), request.size(), 0);
    std::string got;
    char buffer[4096];
    // The loop needs at least one byte after the blank line, since headers alone do not count as
    // an answer. If the blank line starts at 90, the body starts at 94 and the wait ends once 95
    // bytes are in.
    while (got.find("\r\n\r\n") == std::string::npos || got.size() <= got.find("\r\n\r\n") + 4) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    // Taken before the close, so tearing the connection down is not part of the result.
    const auto first = Clock::now();
    ::close(fd);
    return std::chrono::duration<double>(first - start).count();
}

// The Ollama chat to its first token beside the bare socket to its first byte, alternated pair by
// pair (ours first, then theirs first); the counters give the pairs' ratios (ours / bare) and the
// medians of both times.
void BM_OllamaChatFirstTokenBesideBareSocket(benchmark::State& state) {
    InstantServer server;
    const auto prompt = typical_prompt();
    const OllamaChat chat{.base_url = server.url(), .model = "qwen2.5-coder:1.5b", .system = prompt.system, .user = prompt.user};
    // Built from the same model and prompt texts as `chat`, so both sides send the server a
    // comparable load.
    const std::string body = ollama_chat_request_json(
        {.model = chat.model, .messages = {{"system", prompt.system}, {"user", prompt.user}}, .keep_alive = "30s"});
    const std::string request = "POST /api/chat HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nContent-Type: application/json\r\n"
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::vector<double> ours, bare, ratios;
    // Swapping the order in each iteration spreads any advantage of going second, such as warm
    // caches, over both sides. With 200 iterations each order runs 100 times.
    bool ours_first = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (ours_first) {
            a = ollama_first_token(chat);
            b = bare_socket_first_byte(server.port(), request);
        } else {
            b = bare_socket_first_byte(server.port(), request);
            a = ollama_first_token(chat);
        }
        ours_first = !ours_first;
        ours.push_back(a);
        bare.push_back(b);
        ratios.push_back(a / b);
        // Only the engine's time is reported as the iteration time; the bare exchange shows up in
        // the counters alone.
        state.SetIterationTime(a);
    }
    // Takes its vector by value, so sorting leaves the caller's order alone. For an even count it
    // returns the upper of the two middle values: index 100 of 200.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_max"] = ratios.back();
    state.counters["ours_median_us"] = median(ours) * 1e6;
    state.counters["bare_median_us"] = median(bare) * 1e6;
}
// Manual time is required because each iteration also runs the bare exchange, which the library's
// own clock would include.
BENCHMARK(BM_OllamaChatFirstTokenBesideBareSocket)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// The whole engine in Ollama mode, from the view's request to the first token: diff preparation,
// prompt, model list, chat. The status sent before the chat is the first event, so the wake-up
// counts the second one.
void BM_EngineFirstToken(benchmark::State& state) {
    InstantServer server;
    // Made once per run. The argument is the size in bytes: 40 << 10 is 40,960 and 1 << 20 is
    // 1,048,576.
    const std::string diff = make_diff(static_cast<std::size_t>(state.range(0)));
    Runtime runtime;
    for (auto _ : state) {
        auto [events, receiver] = make_channel<AiEvent>();
        int seen = 0;
        Clock::time_point token{};
        receiver.set_wakeup([&] {
            if (++seen == 2) token = Clock::now();
        });
        // The request is moved into the task, so each iteration needs a new one. It is filled
        // before `start`, which keeps copying the diff out of the time.
        CommitRequest request{.hardware = {8, "cpu", std::nullopt, std::nullopt},
                              .diff = diff,
                              .ollama_url = server.url(),
                              .backend = BackendMode::Ollama,
                              .events = events,
                              .config = {.places = {}}};
        const auto start = Clock::now();
        // The lambda is mutable because it moves its captured request on into the generator.
        auto done = runtime.run([request = std::move(request)](const TaskContext& ctx) mutable {
            return generate_commit_message(std::move(request), ctx).has_value();
        });
        // Waiting here keeps `seen`, `token` and the channel alive until the task is over, and
        // `token` is read only afterwards.
        if (!done.get()) state.SkipWithError("generation failed");
        state.SetIterationTime(std::chrono::duration<double>(token - start).count());
    }
}
BENCHMARK(BM_EngineFirstToken)->Arg(40 << 10)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// No server and no channel here: each iteration turns the diff into a prepared text, then a
// prompt, then the JSON body of the request.
void BM_PromptPreparation1MB(benchmark::State& state) {
    const std::string diff = make_diff(1 << 20);
    for (auto _ : state) {
        const auto prepared = prepare_diff_for_prompt(diff, kPromptDiffBudget);
        const auto prompt = build_commit_prompt(prepared, CommitStyle::Conventional, CommitLanguage::English);
        benchmark::DoNotOptimize(ollama_chat_request_json(
            {.model = "qwen2.5-coder:1.5b", .messages = {{"system", prompt.system}, {"user", prompt.user}}, .keep_alive = "30s"}));
    }
    // Throughput is counted in bytes of the input diff, not of the shorter or longer JSON that
    // comes out.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(diff.size()));
}
BENCHMARK(BM_PromptPreparation1MB)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelto
