#pragma once
// The Ollama HTTP API as the engine uses it: model list, unload, the streamed chat, and the
// start of a local "ollama serve" when none answers.

#include "kelto-ai/ai_event.hpp"
#include "kelto-ai/config.hpp"
#include "kelto-platform/error.hpp"
#include "kelto-platform/runtime.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelto {

struct ChatMessage {
    std::string role;
    std::string content;
};

struct OllamaChatRequest {
    std::string model;
    std::vector<ChatMessage> messages;
    bool stream = true;
    std::string keep_alive;  // "{}s"
    float temperature = 0.2f;
    std::uint32_t num_predict = 256;
};

// The compact JSON body of POST "/api/chat", keys in the order of the record.
std::string ollama_chat_request_json(const OllamaChatRequest& request);
// The body of POST "/api/generate" that unloads a model.
std::string ollama_unload_json(std::string_view model);

struct OllamaChunk {
    std::string content;
    bool done = false;
};

// One line of the streamed chat: nothing for a blank line, else the content piece and the done
// flag; "invalid Ollama stream chunk: {}" or "Ollama error: {}" on failure.
Result<std::optional<OllamaChunk>> parse_ollama_chat_chunk(std::string_view line);

// The model names of GET "/api/tags", in the server's order.
Result<std::vector<std::string>> parse_ollama_tags(std::string_view body);

Result<std::vector<std::string>> list_ollama_models(std::string_view base_url, const AiTimings& timings,
                                                     std::stop_token stop = {});
Status unload_ollama_model(std::string_view base_url, std::string_view model, const AiTimings& timings,
                           std::stop_token stop = {});

struct OllamaChat {
    std::string base_url;
    std::string model;
    std::uint64_t keep_alive_secs = 30;
    std::string system;
    std::string user;
};

// Streams the chat, sends every non-empty content piece as a Token and returns the whole answer.
Result<std::string> stream_ollama_chat(const OllamaChat& chat, const AiEventSender& events, const AiTimings& timings,
                                       std::stop_token stop = {});

// The Ollama executable: "Programs/Ollama/<ollama>" in the local application-data folder, else
// the first search-path folder that holds one.
std::optional<std::filesystem::path> find_ollama_exe(const AiPlaces& places);

// "host:port" of a URL, the port defaulting to the scheme's; what `ollama serve` is told to bind.
std::string ollama_host_of(std::string_view url);

// Starts "ollama serve" when the URL is local and waits until it lists its models.
Result<std::vector<std::string>> ensure_ollama_running(std::string_view base_url, const AiEngineConfig& config,
                                                       const TaskContext& ctx);

}  // namespace kelto
