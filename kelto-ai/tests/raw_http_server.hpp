/*
 * An accept thread hands each connection to a thread of its own, which reads one request, records
 * it, runs the test's handler and closes the socket. The threads share the stopping flag and,
 * under one mutex, the lists of open sockets and requests. Shutting down follows a fixed order:
 * set the flag, end the accept thread so that no connection can be added, then wake and join the
 * connection threads.
 */
#pragma once
// A raw HTTP server on 127.0.0.1 that writes exactly the bytes a test gives it, when it gives
// them: split chunks, stalled bodies, hand-made Range answers. One thread per connection.

#include "kelto-platform/tests/loopback_socket.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelto::testing {

struct RawRequest {
    std::string method;
    std::string target;
    std::string head;  // the request line and headers as received
    std::string body;

    // Looks a header up without regard to case and returns the first match without its leading
    // spaces, or nullopt. The search starts after the first CRLF, which skips the request line.
    // The last header has no CRLF after it in head, so end may be npos there.
    std::optional<std::string> header(std::string_view name) const {
        std::size_t start = head.find("\r\n");
        while (start != std::string::npos) {
            start += 2;
            const auto end = head.find("\r\n", start);
            const std::string_view line = std::string_view(head).substr(start, end == std::string::npos ? std::string::npos : end - start);
            const auto colon = line.find(':');
            // The colon must sit exactly at the name's length, 14 for "Content-Length". This rules
            // out longer names and keeps std::equal inside the line.
            if (colon != std::string_view::npos && colon == name.size() &&
                std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
                auto value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                return std::string(value);
            }
            start = end;
        }
        return std::nullopt;
    }
};

// Borrows the socket and the server's stopping flag; serve() closes the socket after the handler
// returns, so a handler must not keep the connection.
class RawConnection {
public:
    RawConnection(Socket fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    // Writes all the bytes; false once the peer is gone or the server stops.
    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            if (stopping_) return false;
            // send may take only part of the bytes, so the loop drops what went out and sends the
            // rest.
            const auto n = ::send(fd_, bytes.data(), static_cast<int>(bytes.size()), kSendFlags);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Sleeps, ending early when the server stops; false then.
    bool pause(std::chrono::milliseconds duration) {
        const auto until = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < until) {
            if (stopping_) return false;
            // Short sleeps let a long pause notice a stopping server within a few milliseconds,
            // which keeps the destructor's join short.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !stopping_;
    }

private:
    Socket fd_;
    const std::atomic<bool>& stopping_;
};

class RawHttpServer {
public:
    using Handler = std::function<void(const RawRequest&, RawConnection&)>;

    explicit RawHttpServer(Handler handler) : handler_(std::move(handler)) {
        listen_fd_ = open_tcp_socket();
        const int yes = 1;
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
        // Port 0 asks the system for a free port; getsockname reads back the one it chose.
        sockaddr_in addr = loopback_address(0);
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listen_fd_, 64);
        // Started last, when the socket is listening and the port is known.
        accept_thread_ = std::thread([this] { accept_loop(); });
    }
    ~RawHttpServer() {
        stopping_ = true;
        ::shutdown(listen_fd_, kShutBoth);
        close_socket(listen_fd_);
        // Once this thread is gone, nothing adds to the socket and thread lists any more, so the
        // loops below see them complete.
        accept_thread_.join();
        {
            std::lock_guard lock(mutex_);
            // Shutting a socket down makes a recv or send blocked on it return, so its thread can
            // finish. The lock must be released before the joins, because close_fd needs it.
            for (const Socket fd : open_fds_) ::shutdown(fd, kShutBoth);
        }
        for (auto& t : connection_threads_) t.join();
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Returns a copy made under the lock, as connection threads may still be adding requests.
    std::vector<RawRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void accept_loop() {
        while (!stopping_) {
            const Socket fd = accept_socket(listen_fd_);
            if (!is_open(fd)) {
                if (stopping_) return;
                continue;
            }
            std::lock_guard lock(mutex_);
            open_fds_.push_back(fd);
            connection_threads_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(Socket fd) {
        std::string data;
        char buffer[16384];
        // One recv may bring part of the head, or the head with some of the body; whatever follows
        // the blank line becomes the start of the body.
        while (data.find("\r\n\r\n") == std::string::npos) {
            const auto n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return close_fd(fd);
            data.append(buffer, static_cast<std::size_t>(n));
        }
        RawRequest request;
        const auto head_end = data.find("\r\n\r\n");
        request.head = data.substr(0, head_end);
        request.body = data.substr(head_end + 4);
        const auto first_line = request.head.substr(0, request.head.find("\r\n"));
        request.method = first_line.substr(0, first_line.find(' '));
        // The target lies between the first two spaces: in "POST /v1/chat/completions HTTP/1.1"
        // the first is at 4, so it starts at 5.
        const auto target_start = first_line.find(' ') + 1;
        request.target = first_line.substr(target_start, first_line.find(' ', target_start) - target_start);
        if (const auto length = request.header("Content-Length")) {
            const auto want = std::stoul(*length);
            while (request.body.size() < want) {
                const auto n = ::recv(fd, buffer, sizeof buffer, 0);
                // A peer that closes early leaves a short body, which is still recorded and
                // handled.
                if (n <= 0) break;
                request.body.append(buffer, static_cast<std::size_t>(n));
            }
        }
        {
            // Recorded before the handler answers, so a test that has seen a response also finds
            // its request.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        RawConnection connection(fd, stopping_);
        handler_(request, connection);
        close_fd(fd);
    }

    void close_fd(Socket fd) {
        std::lock_guard lock(mutex_);
        // Taken off the list and closed under one lock, so the destructor cannot shut down a
        // number that the system has already given to another socket.
        open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
        ::shutdown(fd, kShutBoth);
        close_socket(fd);
    }

    Handler handler_;
    Socket listen_fd_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Socket> open_fds_;
    std::vector<RawRequest> requests_;
    std::thread accept_thread_;
    std::vector<std::thread> connection_threads_;
};

// "HTTP/1.1 <status>" with the headers and body, closing the connection after the body.
inline std::string raw_response(std::string_view status_line, const std::vector<std::string>& headers, std::string_view body) {
    std::string out = "HTTP/1.1 " + std::string(status_line) + "\r\n";
    for (const auto& h : headers) out += h + "\r\n";
    // No Content-Length is added here; a caller who wants one passes it in headers.
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

}  // namespace kelto::testing
