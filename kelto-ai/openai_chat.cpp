/*
 * Posts a streaming chat-completion request and collects the reply from the server's event lines.
 * The body is built first, then each received line goes to a callback that picks out "data:"
 * payloads and hands them to the chunk parser. Text found there is appended to the answer and sent
 * as a token event in the same step, so both follow arrival order. A payload that fails to parse
 * does not end the stream, whereas a transport failure or a status outside 200 to 299 fails the
 * whole call.
 */
#include "kelto-ai/openai_chat.hpp"

#include "kelto-ai/http.hpp"
#include "kelto-ai/line_buffer.hpp"
#include "kelto-config/strict_json.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <array>

namespace kelto {

std::string openai_chat_request_json(std::string_view model, std::string_view system, std::string_view user) {
    // Doubled braces are fmt's escape for literal ones. The three texts have no quotes around
    // their placeholders because json_string supplies them. The temperature stays a float so that
    // fmt prints its shortest form, 0.2; widened to double it would print a long tail of digits.
    return fmt::format(
        "{{\"model\":{},\"messages\":[{{\"role\":\"system\",\"content\":{}}},{{\"role\":\"user\",\"content\":{}}}],"
        "\"stream\":true,\"temperature\":{},\"max_tokens\":256}}",
        json_string(model), json_string(system), json_string(user), 0.2f);
}

Result<OpenAiStreamChunk> parse_openai_stream_chunk(std::string_view payload) {
    JsonCursor in(KELTO_TRY(read_strict_json(payload)));
    OpenAiStreamChunk chunk;
    static constexpr std::array<std::string_view, 1> kChunkFields = {"choices"};
    static constexpr std::array<std::string_view, 1> kChoiceFields = {"delta"};
    static constexpr std::array<std::string_view, 1> kDeltaFields = {"content"};
    KELTO_CHECK(in.read_record(kChunkFields, [&](std::size_t) -> Status {
        bool first = true;
        return in.read_array([&]() -> Status {
            // Declared per choice, so the content of one choice cannot carry over into the next.
            std::optional<std::string> content;
            KELTO_CHECK(in.read_record(kChoiceFields, [&](std::size_t) -> Status {
                return in.read_record(kDeltaFields, [&](std::size_t) -> Status {
                    content = KELTO_TRY(in.read_optional_string());
                    return {};
                });
            }));
            // Later choices are still read to move the cursor past them, but not kept. If the
            // first has no content and the second has "x", first_content stays empty.
            if (first) chunk.first_content = std::move(content);
            first = false;
            return {};
        });
    }));
    return chunk;
}

Result<std::string> stream_openai_chat(const OpenAiChat& chat, const AiEventSender& events, const AiTimings& timings,
                                       std::stop_token stop) {
    auto client = KELTO_TRY(HttpClient::create({.total_timeout = timings.chat_timeout, .ignore_proxies = true}));
    const HttpRequest request{.method = "POST",
                              .url = join_url(chat.base_url, "/v1/chat/completions"),
                              .headers = {{"Content-Type", "application/json"}},
                              .body = openai_chat_request_json(chat.model, chat.system, chat.user)};
    std::string answer;
    LineBuffer lines;
    const auto take_line = [&](std::string_view raw) {
        const auto line = text::trim(raw);
        // Blank separator lines and other event-stream fields return true, which keeps the stream
        // going.
        if (line.size() < 5 || !line.starts_with("data:")) return true;
        // Trimmed again because the space after the colon is optional: "data: {}" and "data:{}"
        // give the same payload.
        const auto payload = text::trim(line.substr(5));
        if (payload == "[DONE]") return false;
        const auto chunk = parse_openai_stream_chunk(payload);
        if (!chunk) return true;  // skipped without a trace
        if (chunk->first_content && !chunk->first_content->empty()) {
            answer += *chunk->first_content;
            send_token(events, *chunk->first_content);
        }
        return true;
    };
    const auto end = KELTO_TRY(stream_lines(client, request, lines, take_line, std::move(stop)));
    if (end.status < 200 || end.status > 299)
        return fail(fmt::format("OpenAI-compatible endpoint failed ({}): {}", http_status_text(end.status), end.error_text));
    return answer;  // a last line without "\n" is not read
}

}  // namespace kelto
