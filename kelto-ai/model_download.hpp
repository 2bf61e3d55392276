#pragma once
// Download of a catalog model's GGUF file into the models folder, resumed from a partial file
// with a range request, renamed to its final name only once complete.

#include "kelto-ai/ai_event.hpp"
#include "kelto-ai/catalog.hpp"
#include "kelto-ai/config.hpp"
#include "kelto-platform/error.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>

namespace kelto {

using DownloadProgress = std::function<void(std::uint64_t downloaded, std::uint64_t total)>;

// A model file is there when it is a regular file with at least one byte: an empty one is what an
// interrupted copy leaves.
bool model_file_present(const std::filesystem::path& path);

// Sends "Downloading {} (one-time)... {}%" for every new multiple of 5 percent; `last_percent`
// starts at 999 so that any first value, 0 included, is new.
void report_download_progress(unsigned& last_percent, const AiEventSender& events, const CatalogModel& model,
                              std::uint64_t downloaded, std::uint64_t total);

// A final file with at least one byte is used as it is. A 206 answer is appended only when its
// Content-Range starts at the partial file's size (otherwise the download starts over); a 416
// for a partial file that already holds the whole resource finishes the rename; the finished
// size must equal the announced total; a download that stalls below the low-speed limit fails.
Result<std::filesystem::path> download_model_file(const CatalogModel& model, const DownloadProgress& progress,
                                                  const AiEngineConfig& config, std::stop_token stop = {});

struct ContentRange {
    std::optional<std::uint64_t> first;  // none for "bytes */total"
    std::optional<std::uint64_t> total;  // none for ".../*"
};
// Reads "bytes <first>-<last>/<total>" and "bytes */<total>".
std::optional<ContentRange> parse_content_range(std::string_view value);

}  // namespace kelto
