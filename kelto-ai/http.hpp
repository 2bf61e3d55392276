#pragma once
// The HTTP client of the AI engine, over libcurl: blocking calls made on the runtime's threads,
// response bodies handed over piece by piece as they arrive, one total time-out per request that
// also bounds a streamed body, redirects followed, and a switch that ignores every proxy setting.

#include "kelto-platform/error.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelto {

struct HttpClientOptions {
    // From the start of a request until its body has been read; none: no limit.
    std::optional<std::chrono::milliseconds> total_timeout;
    // True: no configured, system or environment proxy is used. False: the environment's proxy
    // settings apply, except for the loopback addresses.
    bool ignore_proxies = false;
    // Empty: no User-Agent header.
    std::string user_agent;
    // A transfer that moves fewer bytes per second than this for `low_speed_time` fails.
    std::optional<std::chrono::seconds> low_speed_time;
    std::uint64_t low_speed_bytes_per_second = 1;
    // Receive buffer size in bytes; 0: libcurl's default.
    long buffer_size = 0;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
};

struct HttpHead {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    // The declared body length (Content-Length), when the response has one.
    std::optional<std::uint64_t> content_length;

    bool success() const { return status >= 200 && status <= 299; }
    // The value of the first header of that name (letter case ignored).
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
    HttpHead head;
    std::string body;
};

// "404 Not Found"; a code without a standard reason phrase gives "299 <unknown status code>".
std::string http_status_text(int status);

// The base URL without its trailing "/" characters, followed by the path.
std::string join_url(std::string_view base, std::string_view path);

// The text as a JSON string literal: quotation mark, reverse solidus and control characters
// escaped, everything else written as UTF-8 unchanged (invalid sequences become U+FFFD).
std::string json_string(std::string_view text);

class HttpClient {
public:
    // Fails when the HTTP library cannot give a client.
    static Result<HttpClient> create(HttpClientOptions options);
    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    using HeadHandler = std::function<bool(const HttpHead&)>;
    using BodyHandler = std::function<bool(std::string_view)>;

    // Sends the request. `on_head` sees the final response's head (after redirects) before any
    // of its body; `on_body` each piece of the body in order. Either one returning false ends the
    // exchange there, as a success. A status outside 2xx is no error here. Fails on transport
    // errors (refused, time-out, broken body) and when `stop` is requested.
    Result<HttpHead> send(const HttpRequest& request, const HeadHandler& on_head, const BodyHandler& on_body,
                          std::stop_token stop = {});

    // Sends the request and reads the whole body.
    Result<HttpResponse> fetch(const HttpRequest& request, std::stop_token stop = {});

private:
    struct Impl;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelto
