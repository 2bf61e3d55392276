#pragma once
// Fake peers on 127.0.0.1 for the engine's tests: a cpp-httplib server for ordinary exchanges,
// beside the raw socket server for byte-level ones.

#include "kelto-ai/tests/raw_http_server.hpp"

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace kelto::testing {

class FakeHttpServer {
public:
    FakeHttpServer() { port_ = server.bind_to_any_port("127.0.0.1"); }
    ~FakeHttpServer() { stop(); }
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // Register the handlers on `server` first, then start.
    void start() {
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        if (!thread_.joinable()) return;
        server.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    httplib::Server server;

private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace kelto::testing
