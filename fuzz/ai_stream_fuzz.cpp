// The readers of what model servers and download hosts send: streamed chat lines of both APIs, the
// model list, the release list and Content-Range. No crash; the line reader keeps every byte.
#include "kelto-ai/line_buffer.hpp"
#include "kelto-ai/model_download.hpp"
#include "kelto-ai/ollama.hpp"
#include "kelto-ai/openai_chat.hpp"
#include "kelto-ai/runtime_download.hpp"
#include "kelto-platform/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)kelto::parse_ollama_chat_chunk(text);
    (void)kelto::parse_openai_stream_chunk(text);
    (void)kelto::parse_ollama_tags(text);
    (void)kelto::parse_github_releases(text);
    (void)kelto::parse_content_range(text);

    // Pieces cut where the first byte says: the lines and the rest give back the decoded text.
    const std::size_t step = size == 0 ? 1 : 1 + static_cast<unsigned char>(text[0]) % 7;
    kelto::LineBuffer lines;
    std::string joined;
    for (std::size_t at = 0; at < size; at += step) {
        lines.feed(text.substr(at, step), [&](std::string_view line) {
            joined.append(line);
            joined += '\n';
            return true;
        });
    }
    joined += lines.rest();
    if (joined != kelto::to_valid_utf8(text)) std::abort();
    return 0;
}
