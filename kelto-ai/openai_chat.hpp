#pragma once
// Chat completions streamed from an OpenAI-compatible server as server-sent events.

#include "kelto-ai/ai_event.hpp"
#include "kelto-ai/config.hpp"
#include "kelto-platform/error.hpp"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace kelto {

// The compact JSON body of POST "/v1/chat/completions".
std::string openai_chat_request_json(std::string_view model, std::string_view system, std::string_view user);

struct OpenAiStreamChunk {
    // The content of the first choice's delta, when it has one.
    std::optional<std::string> first_content;
};

// One "data:" payload; any failure to parse is an error (the stream reader skips such payloads).
Result<OpenAiStreamChunk> parse_openai_stream_chunk(std::string_view payload);

struct OpenAiChat {
    std::string base_url;
    std::string model;
    std::string system;
    std::string user;
};

// Streams the chat, sends every non-empty content piece as a Token and returns the raw answer.
Result<std::string> stream_openai_chat(const OpenAiChat& chat, const AiEventSender& events, const AiTimings& timings,
                                       std::stop_token stop = {});

}  // namespace kelto
