// A stand-in for the model servers the engine starts, run by the tests as a real process.
//
//   fake-model-server serve                 acts as "ollama serve" on $OLLAMA_HOST
//   fake-model-server -m M --host H --port P -ngl N -t T -c C
//                                           acts as "llama-server"
//
// It appends what it was started with to $KELTO_FAKE_LOG and behaves as these variables say:
//   KELTO_FAKE_HEALTH_503_MS  answer /health with 503 for this long after the start, then 200
//   KELTO_FAKE_GPU_FAILS      never listen when started with "-ngl 99"
//   KELTO_FAKE_CRASH          exit at once
//   KELTO_FAKE_SILENT         never listen
// A server that never listens still holds its port (bound, so probes are refused): the tests run
// side by side, and a port left free while probed could be taken by another test's server.
//   KELTO_FAKE_ANSWER         the answer streamed by the chat (default "feat: fake answer")
//   KELTO_FAKE_CHAT_STATUS    answer the chat with this status instead
//   KELTO_FAKE_OLLAMA_MODELS  comma-separated names listed by /api/tags
//   KELTO_FAKE_LIFETIME_MS    exit by itself after this long (default: a minute)

#include <httplib.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string env(const char* name, std::string fallback = {}) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : fallback;
}

void log_line(const std::string& line) {
    const std::string path = env("KELTO_FAKE_LOG");
    if (path.empty()) return;
    std::ofstream(path, std::ios::app) << line << '\n';
}

std::string json_escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// The answer in pieces of up to five bytes.
std::vector<std::string> pieces_of(const std::string& answer) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < answer.size(); at += 5) pieces.push_back(answer.substr(at, 5));
    return pieces;
}

// The "model" value of a JSON body, found the simple way.
std::string model_of(const std::string& body) {
    const auto key = body.find("\"model\":\"");
    if (key == std::string::npos) return {};
    const auto start = key + 9;
    return body.substr(start, body.find('"', start) - start);
}

// Binds the port without listening and sleeps until killed.
[[noreturn]] void hold_port_without_listening(int port) {
    const socket_t sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (sock != INVALID_SOCKET) (void)::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

int run_ollama() {
    const std::string host = env("OLLAMA_HOST");
    log_line("ollama serve OLLAMA_HOST=" + host);
    log_line("pid=" + std::to_string(::getpid()));
    const auto colon = host.rfind(':');
    if (colon == std::string::npos) return 2;
    const std::string address = host.substr(0, colon);
    const int port = std::stoi(host.substr(colon + 1));
    httplib::Server server;
    server.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
        std::string models;
        std::string names = env("KELTO_FAKE_OLLAMA_MODELS", "fake-model:latest");
        std::size_t start = 0;
        while (start <= names.size() && !names.empty()) {
            auto end = names.find(',', start);
            if (end == std::string::npos) end = names.size();
            if (!models.empty()) models += ',';
            models += "{\"name\":\"" + names.substr(start, end - start) + "\"}";
            start = end + 1;
        }
        res.set_content("{\"models\":[" + models + "]}", "application/json");
    });
    server.Post("/api/chat", [](const httplib::Request& req, httplib::Response& res) {
        log_line("ollama chat model=" + model_of(req.body));
        std::string body;
        for (const auto& piece : pieces_of(env("KELTO_FAKE_ANSWER", "feat: fake answer")))
            body += "{\"message\":{\"role\":\"assistant\",\"content\":\"" + json_escape(piece) + "\"},\"done\":false}\n";
        body += "{\"done\":true}\n";
        res.set_content(body, "application/x-ndjson");
    });
    if (!server.listen(address.c_str(), port)) return 3;
    return 0;
}

int run_llama(int argc, char** argv) {
    std::string line = "llama-server";
    int port = 0;
    std::string ngl;
    for (int i = 1; i < argc; ++i) {
        line += '\x1f';
        line += argv[i];
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) port = std::atoi(argv[i + 1]);
        if (arg == "-ngl" && i + 1 < argc) ngl = argv[i + 1];
    }
    log_line(line);
    log_line("LD_LIBRARY_PATH=" + env("LD_LIBRARY_PATH"));
    if (!env("KELTO_FAKE_CRASH").empty()) return 4;
    if (!env("KELTO_FAKE_SILENT").empty() || (!env("KELTO_FAKE_GPU_FAILS").empty() && ngl == "99")) hold_port_without_listening(port);
    const auto started = std::chrono::steady_clock::now();
    const auto unready = std::chrono::milliseconds(std::atoi(env("KELTO_FAKE_HEALTH_503_MS", "0").c_str()));
    httplib::Server server;
    server.Get("/health", [&](const httplib::Request&, httplib::Response& res) {
        if (std::chrono::steady_clock::now() - started < unready) {
            res.status = 503;
            res.set_content("{\"error\":\"loading\"}", "application/json");
            return;
        }
        res.set_content("{\"status\":\"ok\"}", "application/json");
    });
    server.Post("/v1/chat/completions", [](const httplib::Request& req, httplib::Response& res) {
        log_line("chat model=" + model_of(req.body));
        if (const auto status = env("KELTO_FAKE_CHAT_STATUS"); !status.empty()) {
            res.status = std::atoi(status.c_str());
            res.set_content("chat refused", "text/plain");
            return;
        }
        std::string body = "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n\n";
        for (const auto& piece : pieces_of(env("KELTO_FAKE_ANSWER", "feat: fake answer")))
            body += "data: {\"choices\":[{\"delta\":{\"content\":\"" + json_escape(piece) + "\"}}]}\n\n";
        body += "data: [DONE]\n\n";
        res.set_content(body, "text/event-stream");
    });
    if (!server.listen("127.0.0.1", port)) return 6;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Never outlive a test run, whoever forgets to stop it.
    const int lifetime = std::atoi(env("KELTO_FAKE_LIFETIME_MS", "60000").c_str());
    std::thread([lifetime] {
        std::this_thread::sleep_for(std::chrono::milliseconds(lifetime));
        std::_Exit(0);
    }).detach();
    if (argc >= 2 && std::string(argv[1]) == "serve") return run_ollama();
    return run_llama(argc, argv);
}
