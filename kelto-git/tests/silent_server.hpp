#pragma once
// A server on 127.0.0.1 that accepts every connection and never answers: a remote that hangs.

#include "kelto-platform/tests/loopback_socket.hpp"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace kelto::testing {

class SilentServer {
public:
    SilentServer() {
        listener_ = open_tcp_socket();
        sockaddr_in address = loopback_address(0);
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listener_, 64);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { accept_all(); });
    }
    ~SilentServer() {
        stopping_ = true;
        thread_.join();
        for (Socket connection : connections_) close_socket(connection);
        close_socket(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // A git URL of this server over HTTP ("http") or git's own protocol ("git").
    std::string url(const char* scheme) const { return fmt::format("{}://127.0.0.1:{}/repo.git", scheme, port_); }
    int accepted() const { return accepted_; }

private:
    void accept_all() {
        while (!stopping_) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(listener_, &ready);
            timeval wait{0, 20'000};
            if (::select(static_cast<int>(listener_) + 1, &ready, nullptr, nullptr, &wait) <= 0) continue;
            const Socket connection = accept_socket(listener_);
            if (!is_open(connection)) continue;
            connections_.push_back(connection);  // held open, never read from or written to
            accepted_ += 1;
        }
    }

    Socket listener_{};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::vector<Socket> connections_;
    std::thread thread_;
};

}  // namespace kelto::testing
