/*
 * Runs HTTP exchanges over one reusable libcurl handle. send sets the options anew, then
 * easy_perform calls back into on_header_line, on_body_piece and on_progress, which share an
 * Exchange on send's stack. The head is gathered line by line and handed to the caller once it is
 * final, body pieces follow, and either handler can end the exchange. An HTTP error status such as
 * 404 is still a successful result, so callers check head.status. A client serves one exchange at
 * a time, as libcurl forbids using a handle from two threads at once.
 */
#include "kelto-ai/http.hpp"

#include "kelto-ai/curl_library.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace kelto {
namespace {

struct Reason {
    int code;
    std::string_view text;
};

constexpr Reason kReasons[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// The loopback addresses never go through a proxy, whatever the environment says.
std::string no_proxy_list() {
    std::string list;
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value) {
            list = value;
            break;
        }
    }
    if (!list.empty()) list += ',';
    return list + "127.0.0.1,localhost,::1";
}

bool is_redirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

}  // namespace

// Names compare without regard to case, and of repeated headers the first one is returned.
std::optional<std::string> HttpHead::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (ascii_iequals(key, name)) return value;
    return std::nullopt;
}

std::string http_status_text(int status) {
    for (const auto& reason : kReasons)
        if (reason.code == status) return fmt::format("{} {}", status, reason.text);
    return fmt::format("{} <unknown status code>", status);
}

// The path has to bring its own leading slash, since none is put in: "base//" and "/api" give
// "base/api".
std::string join_url(std::string_view base, std::string_view path) {
    while (base.ends_with('/')) base.remove_suffix(1);
    std::string url(base);
    url += path;
    return url;
}

std::string json_string(std::string_view text) {
    // By default dump throws on invalid UTF-8; the replace handler puts U+FFFD in its place. The
    // result includes the surrounding quotes.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct HttpClient::Impl {
    const CurlApi* curl_api = nullptr;
    HttpClientOptions options;
    CURL* curl = nullptr;

    ~Impl() {
        if (curl) curl_api->easy_cleanup(curl);
    }
};

namespace {

// The state of one exchange, shared with libcurl's callbacks.
struct Exchange {
    const HttpClient::HeadHandler* on_head = nullptr;
    const HttpClient::BodyHandler* on_body = nullptr;
    std::stop_token stop;
    const CurlApi* api = nullptr;
    CURL* curl = nullptr;
    bool follow_redirects = true;
    HttpHead head;
    bool head_done = false;
    // Tells a deliberate end from a failure, as libcurl reports both through an error code.
    bool ended_by_caller = false;

    // False when the caller ends the exchange at its head.
    bool finish_head() {
        // Set before the handler runs, so the head is delivered at most once and later header
        // lines count as trailers.
        head_done = true;
        long code = 0;
        api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        head.status = static_cast<int>(code);
        if (const auto length = head.header("Content-Length")) head.content_length = text::parse_unsigned(text::trim(*length));
        if (on_head && *on_head && !(*on_head)(head)) {
            ended_by_caller = true;
            return false;
        }
        return true;
    }
};

// libcurl calls this once per header line, with the line end included and no terminating zero.
// Returning anything but n aborts the transfer.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    if (ex.head_done) return n;  // trailers
    if (line.starts_with("HTTP/")) {
        // Interim replies and followed redirects each open with their own status line; clearing
        // here leaves only the last answer's headers.
        ex.head.headers.clear();
        return n;
    }
    if (text::trim(line).empty()) {
        long code = 0;
        ex.api->easy_getinfo(ex.curl, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200) return n;  // an interim answer; the real one follows
        // Another answer follows this redirect, so its head is not the caller's. A redirect
        // without Location leads nowhere and is delivered as it is.
        if (ex.follow_redirects && is_redirect(static_cast<int>(code)) && ex.head.header("Location")) return n;
        return ex.finish_head() ? n : 0;
    }
    // Only the first colon splits the line, so a value that contains colons, such as a URL, stays
    // whole.
    const auto colon = line.find(':');
    if (colon != std::string_view::npos)
        ex.head.headers.emplace_back(std::string(text::trim(line.substr(0, colon))), std::string(text::trim(line.substr(colon + 1))));
    return n;
}

std::size_t on_body_piece(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    if (!ex.head_done && !ex.finish_head()) return CURL_WRITEFUNC_ERROR;
    if (ex.on_body && *ex.on_body && !(*ex.on_body)(std::string_view(data, n))) {
        ex.ended_by_caller = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

// libcurl calls this about once a second even while no data moves, so a stop request also ends a
// stalled transfer. A nonzero result aborts with CURLE_ABORTED_BY_CALLBACK.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Exchange*>(user)->stop.stop_requested() ? 1 : 0;
}

}  // namespace

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create(HttpClientOptions options) {
    auto impl = std::make_unique<Impl>();
    impl->curl_api = KELTO_TRY(curl_api());
    impl->options = std::move(options);
    impl->curl = impl->curl_api->easy_init();
    if (!impl->curl) return fail("failed to build the HTTP client");
    return HttpClient(std::move(impl));
}

Result<HttpHead> HttpClient::send(const HttpRequest& request, const HeadHandler& on_head, const BodyHandler& on_body,
                                  std::stop_token stop) {
    CURL* curl = impl_->curl;
    const CurlApi& api = *impl_->curl_api;
    const auto& options = impl_->options;
    // Clears the options of the previous exchange but keeps open connections for reuse, so
    // whatever this request needs must be set again below.
    api.easy_reset(curl);

    Exchange ex;
    ex.on_head = &on_head;
    ex.on_body = &on_body;
    ex.stop = std::move(stop);
    ex.api = &api;
    ex.curl = curl;

    char error_text[CURL_ERROR_SIZE] = {};
    api.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    // Keeps libcurl from using signals for timeouts, which does not mix with threads.
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Without this a proxy's reply to CONNECT would reach on_header_line, and its blank line could
    // finish the head before the server's own arrives.
    api.easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header_line);
    api.easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body_piece);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
    if (options.total_timeout) api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout->count()));
    if (options.low_speed_time) {
        // The transfer fails when it stays below the byte rate for this long: a time of 30 and a
        // limit of 1 end it after about 30 seconds without data.
        api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time->count()));
        api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.low_speed_bytes_per_second));
    }
    if (options.buffer_size > 0) api.easy_setopt(curl, CURLOPT_BUFFERSIZE, options.buffer_size);
    std::string no_proxy;
    if (options.ignore_proxies) {
        api.easy_setopt(curl, CURLOPT_PROXY, "");
    } else {
        no_proxy = no_proxy_list();
        api.easy_setopt(curl, CURLOPT_NOPROXY, no_proxy.c_str());
    }
    if (!options.user_agent.empty()) api.easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());

    curl_slist* headers = nullptr;
    // slist_append copies the text, so the temporary string may go away. The list itself is not
    // copied by libcurl and is freed only after easy_perform.
    for (const auto& [name, value] : request.headers) headers = api.slist_append(headers, (name + ": " + value).c_str());
    if (request.body) {
        headers = api.slist_append(headers, "Expect:");  // no "100-continue" round trip, no header of ours
        api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        // libcurl keeps only this pointer, so the body must stay alive until easy_perform returns.
        // The size is given separately because the data may hold zero bytes.
        api.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    }
    if (request.method == "GET") {
        api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method != "POST") {
        // Only the method word is replaced; how the body is sent still follows from the options
        // above, so a "PUT" with a body is sent in the manner of a POST.
        api.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (headers) api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = api.easy_perform(curl);
    api.slist_free_all(headers);
    // The handle outlives error_text, which is a local array, so the pointer is taken back.
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

    if (rc == CURLE_OK) {
        if (!ex.head_done) ex.finish_head();
        return std::move(ex.head);
    }
    // A handler that returned false has made easy_perform fail, yet for the caller this is a
    // normal end, so it is tested before the error cases and yields the head.
    if (ex.ended_by_caller) return std::move(ex.head);
    if (rc == CURLE_ABORTED_BY_CALLBACK && ex.stop.stop_requested())
        return fail(fmt::format("request to {} was cancelled", request.url));
    const std::string detail = error_text[0] ? std::string(error_text) : std::string(api.easy_strerror(rc));
    // Once the head was delivered the failure belongs to the body; before that, as with a refused
    // connection or too many redirects, it belongs to the request.
    if (ex.head_done) return fail(fmt::format("error reading a body from connection: {}", detail));
    return fail(fmt::format("error sending request for url ({}): {}", request.url, detail));
}

Result<HttpResponse> HttpClient::fetch(const HttpRequest& request, std::stop_token stop) {
    HttpResponse response;
    // An empty handler lets finish_head accept the head without asking.
    const HeadHandler no_head;
    const BodyHandler collect = [&](std::string_view piece) {
        response.body.append(piece);
        return true;
    };
    // The whole body is gathered in memory. If send fails, the part collected so far is dropped
    // with the response.
    response.head = KELTO_TRY(send(request, no_head, collect, std::move(stop)));
    return response;
}

}  // namespace kelto
