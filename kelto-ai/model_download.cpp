/*
 * Fetches a model file over HTTP into a ".part" file and renames it once its length has been
 * checked. The size of the partial file decides whether a range is asked for, and the head of the
 * answer decides whether to append, write from the start, finish at once or try again. The head
 * and body callbacks can only stop the exchange, so they leave their findings in local variables
 * that are examined after send returns. At most two attempts are made, the second without a range.
 */
#include "kelto-ai/model_download.hpp"

#include "kelto-ai/file_sink.hpp"
#include "kelto-ai/http.hpp"
#include "kelto-platform/files.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/text.hpp"

#include <fmt/format.h>

namespace kelto {
namespace fs = std::filesystem;

namespace {

// The size of a regular file; none when the path is not one.
Result<std::optional<std::uint64_t>> regular_file_size(const fs::path& path) {
    std::error_code ec;
    // The error code is not looked at here, so a missing file gives none rather than an error.
    // Failing to read the size of an existing file is an error.
    if (!fs::is_regular_file(path, ec)) return std::optional<std::uint64_t>();
    const auto size = fs::file_size(path, ec);
    if (ec) return fail(Error::from_error_code(ec));
    return std::optional<std::uint64_t>(size);
}

// Both paths lie in the models folder, so this is a rename within one folder and the final name
// never shows a half-written file.
Status finalize(const fs::path& partial, const fs::path& final_path) {
    std::error_code ec;
    fs::rename(partial, final_path, ec);
    if (ec) return fail(Error::from_error_code(ec).context(fmt::format("failed to finalize {}", path_display(final_path))));
    return {};
}

// The outcomes of an attempt that did not fail; failures travel as the error of the Result.
enum class Outcome { Done, StartOver };

}  // namespace

bool model_file_present(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    const auto size = fs::file_size(path, ec);
    return !ec && size > 0;
}

std::optional<ContentRange> parse_content_range(std::string_view value) {
    value = text::trim(value);
    if (!value.starts_with("bytes ")) return std::nullopt;
    value.remove_prefix(6);
    const auto slash = value.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto range = text::trim(value.substr(0, slash));
    const auto total = text::trim(value.substr(slash + 1));
    ContentRange result;
    if (total != "*") {
        result.total = text::parse_unsigned(total);
        if (!result.total) return std::nullopt;
    }
    if (range != "*") {
        const auto dash = range.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        result.first = text::parse_unsigned(range.substr(0, dash));
        const auto last = text::parse_unsigned(range.substr(dash + 1));
        // The last position is used for this check alone and is not returned. A range of one byte,
        // such as 5-5, is valid.
        if (!result.first || !last || *last < *result.first) return std::nullopt;
    }
    return result;
}

void report_download_progress(unsigned& last_percent, const AiEventSender& events, const CatalogModel& model,
                              std::uint64_t downloaded, std::uint64_t total) {
    // Guards the division below. The percentage is rounded down: 57 of 200 bytes gives 28 and
    // sends nothing, 60 of 200 gives 30 and is sent once, however many pieces arrive while it
    // stays 30.
    if (total == 0) return;
    const auto percent = static_cast<unsigned>(downloaded * 100 / total);
    if (percent % 5 != 0 || percent == last_percent) return;
    last_percent = percent;
    send_status(events, fmt::format("Downloading {} (one-time)... {}%", model.id, percent));
}

Result<fs::path> download_model_file(const CatalogModel& model, const DownloadProgress& progress,
                                     const AiEngineConfig& config, std::stop_token stop) {
    const fs::path dir = models_dir(config.places);
    KELTO_CHECK(kelto::create_directories(dir));
    const fs::path final_path = dir / fs::path(std::string(model.file));
    if (model_file_present(final_path)) {
        const auto size = KELTO_TRY(regular_file_size(final_path)).value_or(0);
        // Reports a finished download, so a caller showing progress sees 100 percent without any
        // transfer.
        progress(size, size);
        return final_path;
    }
    const fs::path partial = dir / fs::path(std::string(model.file) + ".part");

    // No total time-out is set, because the duration depends on file size and connection. A
    // stalled transfer is ended by the low-speed limit instead.
    auto client = KELTO_TRY(HttpClient::create({.ignore_proxies = false,
                                                .low_speed_time = config.timings.model_stall_time,
                                                .low_speed_bytes_per_second = config.timings.model_stall_bytes_per_second,
                                                .buffer_size = 512 * 1024}));
    const std::string url = join_url(config.endpoints.model_hub, model.url);

    // One attempt; a server that answers a range request unusably makes the next start over.
    const auto attempt = [&](bool may_resume) -> Result<Outcome> {
        // 0 covers a missing file, an empty one and the second attempt. In each case no Range
        // header is sent and the file is opened for truncation.
        const std::uint64_t existing = may_resume ? KELTO_TRY(regular_file_size(partial)).value_or(0) : 0;
        HttpRequest request{.url = url};
        if (existing > 0) request.headers.emplace_back("Range", fmt::format("bytes={}-", existing));

        int status = 0;
        bool start_over = false;
        bool complete_already = false;
        std::optional<std::uint64_t> total;
        std::uint64_t downloaded = 0;
        std::optional<FileSink> file;
        std::optional<Error> write_error;
        const auto sent = client.send(
            request,
            [&](const HttpHead& head) {
                status = head.status;
                const auto range = head.header("Content-Range").and_then(
                    [](const std::string& v) { return parse_content_range(v); });
                if (status == 416 && existing > 0) {
                    if (range && range->total == existing) complete_already = true;
                    else start_over = true;
                    return false;
                }
                if (!head.success()) return false;
                bool resume = false;
                if (status == 206) {
                    // Only a range that starts where the partial file ends can be appended.
                    if (!range || range->first != existing) {
                        start_over = true;
                        return false;
                    }
                    resume = existing > 0;
                    total = range->total ? range->total
                                         : head.content_length.transform([&](std::uint64_t n) { return n + existing; });
                } else {
                    // An answer other than 206 carries the file from its first byte, so the
                    // existing bytes are not counted and the file is truncated.
                    total = head.content_length;
                }
                // Opened only after the head has been accepted, so an error status or an unusable
                // range does not truncate the bytes already on disk.
                auto opened = FileSink::open(partial, resume ? FileSink::Mode::Append : FileSink::Mode::Truncate);
                if (!opened) {
                    write_error = std::move(opened).error();
                    return false;
                }
                file.emplace(std::move(*opened));
                downloaded = resume ? existing : 0;
                if (total && *total > 0) progress(downloaded, *total);
                return true;
            },
            [&](std::string_view piece) {
                // The file is set here: the head callback returns true only after opening it, and
                // no body follows when it returns false.
                if (auto written = file->write(piece); !written) {
                    write_error = std::move(written).error();
                    return false;
                }
                downloaded += piece.size();
                if (total && *total > 0) progress(downloaded, *total);
                return true;
            },
            stop);
        // Returning false from a callback counts as success for send, so the flags and the status
        // must be checked after it. A transport error returns without removing the partial file,
        // from which a later call can resume.
        if (!sent) return fail(sent.error());
        if (complete_already) {
            KELTO_CHECK(finalize(partial, final_path));
            progress(existing, existing);
            return Outcome::Done;
        }
        if (start_over) return Outcome::StartOver;
        if (status < 200 || status > 299) return fail(fmt::format("Model download failed with HTTP {}", http_status_text(status)));
        if (write_error) return fail(std::move(*write_error));
        if (!file) return fail("the model download ended before its answer");
        // Closed before the rename, so that a failing close keeps the file from getting its final
        // name.
        KELTO_CHECK(file->close());
        // Without an announced total there is nothing to compare, and the received length is
        // accepted.
        if (total && downloaded != *total)
            return fail(fmt::format("Model download incomplete: received {} of {} bytes", downloaded, *total));
        KELTO_CHECK(finalize(partial, final_path));
        return Outcome::Done;
    };

    if (KELTO_TRY(attempt(true)) == Outcome::Done) return final_path;
    // The second attempt asks for the whole file. If it also ends in StartOver, as with a 206 that
    // does not begin at 0, the download fails instead of looping.
    if (KELTO_TRY(attempt(false)) == Outcome::Done) return final_path;
    return fail("Model download failed: the server answered the download without the file");
}

}  // namespace kelto
