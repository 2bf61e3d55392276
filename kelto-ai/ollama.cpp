/*
 * Talks to an Ollama server over its HTTP interface and can start one on this machine. Request
 * bodies are written as JSON text by hand, while answers go through a strict JSON reader. A chat
 * is streamed: LineBuffer cuts the body into lines, each line is parsed as one chunk, and its text
 * is both sent as a token event and added to the returned answer. Listing the models serves two
 * purposes, as it is also the readiness probe after a start. Each request creates its own client,
 * with a time-out for its kind of work.
 */
#include "kelto-ai/ollama.hpp"

#include "kelto-ai/http.hpp"
#include "kelto-ai/line_buffer.hpp"
#include "kelto-config/strict_json.hpp"
#include "kelto-platform/process.hpp"
#include "kelto-platform/search_path.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <array>

namespace kelto {
namespace {

constexpr std::string_view kContentTypeJson = "application/json";

// The limit covers the whole exchange, so for a chat it includes the time in which the answer is
// streamed. Proxy settings are ignored for listing, unloading and chatting alike.
HttpClientOptions ollama_client(std::chrono::milliseconds timeout) {
    return HttpClientOptions{.total_timeout = timeout, .ignore_proxies = true};
}

std::string ollama_exe_name() {
#ifdef _WIN32
    return "ollama.exe";
#else
    return "ollama";
#endif
}

}  // namespace

// The model, roles, contents and keep_alive pass through json_string, so quotes and line breaks in
// a prompt cannot break the document. Commas are written before each message but the first, which
// leaves an empty list valid.
std::string ollama_chat_request_json(const OllamaChatRequest& request) {
    std::string out = "{\"model\":" + json_string(request.model) + ",\"messages\":[";
    for (std::size_t i = 0; i < request.messages.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"role\":" + json_string(request.messages[i].role) + ",\"content\":" + json_string(request.messages[i].content) + "}";
    }
    // Doubled braces are fmt's escape for a single brace; the run of five at the end closes one
    // placeholder and writes two braces, for the options and for the document.
    out += fmt::format("],\"stream\":{},\"keep_alive\":{},\"options\":{{\"temperature\":{},\"num_predict\":{}}}}}",
                       request.stream, json_string(request.keep_alive), request.temperature, request.num_predict);
    return out;
}

// A keep_alive of 0 tells Ollama to drop the model from memory at once; no prompt is sent with it.
std::string ollama_unload_json(std::string_view model) { return "{\"model\":" + json_string(model) + ",\"keep_alive\":0}"; }

// Has three results: no chunk for a blank line, a chunk, or an error. Text that cannot be read as
// a chunk is quoted in the error, so the message shows what the server sent.
Result<std::optional<OllamaChunk>> parse_ollama_chat_chunk(std::string_view line) {
    const auto trimmed = text::trim(line);
    if (trimmed.empty()) return std::optional<OllamaChunk>();
    const auto invalid = [&](Error cause) {
        return fail(std::move(cause).context(fmt::format("invalid Ollama stream chunk: {}", trimmed)));
    };
    auto events = read_strict_json(trimmed);
    if (!events) return invalid(std::move(events).error());
    JsonCursor in(std::move(*events));
    OllamaChunk chunk;
    std::optional<std::string> error;
    // The position in this list is the field number that the switch below receives, so both must
    // be changed together.
    static constexpr std::array<std::string_view, 3> kChunkFields = {"message", "done", "error"};
    static constexpr std::array<std::string_view, 1> kMessageFields = {"content"};
    const Status read = in.read_record(kChunkFields, [&](std::size_t field) -> Status {
        switch (field) {
            case 0:
                // A null message is accepted and leaves the content empty.
                if (in.take_null()) return {};
                return in.read_record(kMessageFields, [&](std::size_t) -> Status {
                    chunk.content = KELTO_TRY(in.read_string());
                    return {};
                });
            case 1: chunk.done = KELTO_TRY(in.read_bool()); return {};
            default: error = KELTO_TRY(in.read_optional_string()); return {};
        }
    });
    if (!read) return invalid(read.error());
    // Checked after the whole record has been read, so an error wins over a message or done in the
    // same line, whatever their order.
    if (error) return fail(fmt::format("Ollama error: {}", *error));
    return std::optional<OllamaChunk>(std::move(chunk));
}

Result<std::vector<std::string>> parse_ollama_tags(std::string_view body) {
    JsonCursor in(KELTO_TRY(read_strict_json(body)));
    std::vector<std::string> names;
    static constexpr std::array<std::string_view, 1> kTagsFields = {"models"};
    static constexpr std::array<std::string_view, 1> kModelFields = {"name"};
    KELTO_CHECK(in.read_record(kTagsFields, [&](std::size_t) -> Status {
        return in.read_array([&]() -> Status {
            // Declared for each entry, so a name cannot carry over from the one before.
            // {"models":[{"name":"a"},{}]} therefore fails at its second entry instead of giving
            // one name.
            std::optional<std::string> name;
            KELTO_CHECK(in.read_record(kModelFields, [&](std::size_t) -> Status {
                name = KELTO_TRY(in.read_string());
                return {};
            }));
            if (!name) return fail("missing field `name`");
            names.push_back(std::move(*name));
            return {};
        });
    }));
    return names;
}

Result<std::vector<std::string>> list_ollama_models(std::string_view base_url, const AiTimings& timings, std::stop_token stop) {
    auto client = KELTO_TRY(HttpClient::create(ollama_client(timings.list_timeout)));
    int status = 0;
    std::string body;
    KELTO_TRY(client.send(
        HttpRequest{.url = join_url(base_url, "/api/tags")},
        [&](const HttpHead& head) {
            status = head.status;
            return head.success();  // the body of an error answer is not read
        },
        [&](std::string_view piece) {
            body.append(piece);
            return true;
        },
        std::move(stop)));
    // Needed although send succeeded: stopping at the head of an error answer is no failure for
    // send. Without this check the empty body would be reported as a decoding error.
    if (status < 200 || status > 299) return fail(fmt::format("Ollama returned HTTP {}", http_status_text(status)));
    auto names = parse_ollama_tags(body);
    if (!names) return fail(fmt::format("error decoding response body: {}", names.error().outermost()));
    return names;
}

Status unload_ollama_model(std::string_view base_url, std::string_view model, const AiTimings& timings, std::stop_token stop) {
    // The body handler passed to send below may be empty, because the head handler returns false
    // and so no piece is handed over. If the head handler ever returns true, a real body handler
    // is needed.
    auto client = KELTO_TRY(HttpClient::create(ollama_client(timings.unload_timeout)));
    const HttpRequest request{.method = "POST",
                              .url = join_url(base_url, "/api/generate"),
                              .headers = {{"Content-Type", std::string(kContentTypeJson)}},
                              .body = ollama_unload_json(model)};
    // Complete once the head has arrived; the body is not read.
    const auto head = KELTO_TRY(client.send(request, [](const HttpHead&) { return false; }, {}, std::move(stop)));
    if (!head.success()) return fail(fmt::format("Ollama unload failed with HTTP {}", http_status_text(head.status)));
    return {};
}

// Sends the prompts as a system and a user message and gathers the text of the chunks. Tokens are
// sent as they arrive, so a caller may already have received some when an error is returned.
Result<std::string> stream_ollama_chat(const OllamaChat& chat, const AiEventSender& events, const AiTimings& timings,
                                       std::stop_token stop) {
    auto client = KELTO_TRY(HttpClient::create(ollama_client(timings.chat_timeout)));
    const OllamaChatRequest body{
        .model = chat.model,
        .messages = {{"system", chat.system}, {"user", chat.user}},
        .keep_alive = fmt::format("{}s", chat.keep_alive_secs),
    };
    const HttpRequest request{.method = "POST",
                              .url = join_url(chat.base_url, "/api/chat"),
                              .headers = {{"Content-Type", std::string(kContentTypeJson)}},
                              .body = ollama_chat_request_json(body)};

    std::string answer;
    LineBuffer lines;
    // take_line can only answer true or false, and stream_lines treats false as a normal end. The
    // error is kept here and checked once the stream has returned.
    std::optional<Error> line_error;
    bool finished = false;
    // Handles one line; false ends the reading (the answer is complete, or the line failed).
    const auto take_line = [&](std::string_view line) {
        auto chunk = parse_ollama_chat_chunk(line);
        if (!chunk) {
            line_error = std::move(chunk).error();
            return false;
        }
        if (!*chunk) return true;
        // Handled before done is looked at, so text that comes in the final chunk is not lost.
        if (!(*chunk)->content.empty()) {
            answer += (*chunk)->content;
            send_token(events, (*chunk)->content);
        }
        if ((*chunk)->done) {
            finished = true;
            return false;
        }
        return true;
    };
    const auto end = KELTO_TRY(stream_lines(client, request, lines, take_line, std::move(stop)));
    // Checked before line_error and finished, since take_line is not called for an answer outside
    // 2xx and error_text holds its body.
    if (end.status < 200 || end.status > 299)
        return fail(fmt::format("Ollama chat failed ({}): {}", http_status_text(end.status), end.error_text));
    if (line_error) return fail(std::move(*line_error));
    // The last line may come without a newline and is then still in the buffer. After a done chunk
    // this is skipped, as what remains behind it is not part of the answer.
    if (!finished) {
        const std::string rest = lines.rest();
        if (!text::trim(rest).empty()) {
            take_line(rest);
            if (line_error) return fail(std::move(*line_error));
        }
    }
    return answer;
}

// The per-user install folder, when known, is tried before the search path, whose folders are
// taken in their order. The first existing file wins.
std::optional<std::filesystem::path> find_ollama_exe(const AiPlaces& places) {
    const std::string name = ollama_exe_name();
    if (places.local_app_data) {
        const auto installed = *places.local_app_data / "Programs" / "Ollama" / name;
        if (is_existing_file(installed)) return installed;
    }
    for (const auto& folder : split_search_path(places.search_path)) {
        if (folder.empty()) continue;  // never the current folder
        const auto candidate = folder / name;
        if (is_existing_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string ollama_host_of(std::string_view url) {
    std::string_view scheme = "http";
    if (const auto sep = url.find("://"); sep != std::string_view::npos) {
        scheme = url.substr(0, sep);
        url.remove_prefix(sep + 3);
    }
    auto authority = url.substr(0, url.find_first_of("/?#"));
    // Drops a user name and password before the host; the last "@" counts.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // Colons inside the brackets of an IPv6 address are not a port separator. "[::1]" has its last
    // colon before the bracket and becomes "[::1]:80", while "[::1]:11434" is kept.
    const bool has_port = colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
    if (has_port) return std::string(authority);
    return fmt::format("{}:{}", authority, ascii_iequals(scheme, "https") ? 443 : 80);
}

// Starts the server and returns the model names from the first listing that succeeds, so the
// caller needs no second request. It does not check first whether a server already answers.
Result<std::vector<std::string>> ensure_ollama_running(std::string_view base_url, const AiEngineConfig& config,
                                                       const TaskContext& ctx) {
    const std::string lower = ascii_lowercase(base_url);
    if (lower.find("127.0.0.1") == std::string::npos && lower.find("localhost") == std::string::npos)
        return fail("Auto-start is only supported for local Ollama URLs");
    const auto exe = find_ollama_exe(config.places);
    if (!exe) return fail("ollama executable not found on this machine");
    // OLLAMA_HOST makes the new server listen on the host and port that base_url names, which the
    // probes below then ask.
    auto child = start_process(ProcessSpec{.program = exe->string(),
                                           .args = {"serve"},
                                           .extra_env = {{"OLLAMA_HOST", ollama_host_of(base_url)}},
                                           .capture_output = false});
    if (!child) return fail(std::move(child).error().context("failed to spawn `ollama serve`"));
    child->detach();  // no record is kept: it is never waited for and never stopped

    for (int attempt = 0; attempt < config.timings.ollama_ready_attempts; ++attempt) {
        // The pause comes before the probe, giving the new process time to open its port. A failed
        // listing only uses up an attempt, and its error is not passed on.
        if (!ctx.sleep_for(config.timings.ollama_ready_pause)) return fail("Ollama start was cancelled");
        if (auto names = list_ollama_models(base_url, config.timings, ctx.stop_token())) return names;
    }
    return fail(fmt::format("Ollama did not become ready at {} within 10s", base_url));
}

}  // namespace kelto
