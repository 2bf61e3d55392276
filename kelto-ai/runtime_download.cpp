/*
 * Makes sure a llama.cpp server executable is on disk and returns its path. An existing one ends
 * the work at once; otherwise the release list is fetched and parsed, one asset is chosen, and its
 * archive is streamed to disk while being hashed. The digest, when listed, is compared before
 * anything is unpacked. Progress goes out as status events, and failures come back as errors in
 * the Result. The download callbacks share local state with the function, which examines it once
 * the transfer has ended.
 */
#include "kelto-ai/runtime_download.hpp"

#include "kelto-ai/archive.hpp"
#include "kelto-ai/file_sink.hpp"
#include "kelto-ai/http.hpp"
#include "kelto-config/strict_json.hpp"
#include "kelto-platform/files.hpp"
#include "kelto-platform/sha256.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <array>

namespace kelto {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Suffixes must be written in lower case, because they are compared with a lowercased asset name.
constexpr std::string_view kVulkanSuffix = "-bin-win-vulkan-x64.zip";
constexpr std::string_view kCpuSuffix = "-bin-win-cpu-x64.zip";
constexpr std::string_view kPlatformName = "Windows";
#else
constexpr std::string_view kVulkanSuffix = "-bin-ubuntu-vulkan-x64.zip";
constexpr std::string_view kCpuSuffix = "-bin-ubuntu-x64.zip";
constexpr std::string_view kPlatformName = "Linux";
#endif

// "llama-b" + build number + suffix, letter case ignored.
bool matches_asset(std::string_view name, std::string_view suffix) {
    // Owns the lowercased copy that rest views, so it must outlive the matching below.
    const std::string lower = ascii_lowercase(name);
    std::string_view rest = lower;
    if (!rest.starts_with("llama-b")) return false;
    rest.remove_prefix(7);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // The whole remainder must equal the suffix, so additional name parts are refused. On Linux
    // "llama-b1234-bin-ubuntu-x64.zip" leaves "-bin-ubuntu-x64.zip" after four digits and matches
    // the CPU suffix; without a build number digits is 0 and the name fails.
    return digits > 0 && rest.substr(digits) == suffix;
}

// Callers pass only 400 to 599, so anything below 500 is a client error.
std::string status_error(int status, const std::string& url) {
    return fmt::format("HTTP status {} error ({}) for url ({})", status < 500 ? "client" : "server", http_status_text(status), url);
}

// One client serves both the list request and the archive download, so the timeout has to allow
// for the large transfer.
HttpClientOptions release_client(const AiTimings& timings) {
    return HttpClientOptions{.total_timeout = timings.runtime_download_timeout, .user_agent = "kelto-ide/0.1", .buffer_size = 256 * 1024};
}

}  // namespace

Result<std::vector<GitHubRelease>> parse_github_releases(std::string_view body) {
    JsonCursor in(KELTO_TRY(read_strict_json(body)));
    std::vector<GitHubRelease> releases;
    static constexpr std::array<std::string_view, 1> kReleaseFields = {"assets"};
    static constexpr std::array<std::string_view, 3> kAssetFields = {"name", "browser_download_url", "digest"};
    KELTO_CHECK(in.read_array([&]() -> Status {
        GitHubRelease release;
        KELTO_CHECK(in.read_record(kReleaseFields, [&](std::size_t) -> Status {
            return in.read_array([&]() -> Status {
                // Optionals tell a missing field from an empty string. The digest needs no such
                // check, as it may be absent.
                std::optional<std::string> name;
                std::optional<std::string> url;
                GitHubAsset asset;
                KELTO_CHECK(in.read_record(kAssetFields, [&](std::size_t field) -> Status {
                    // The index is the position in kAssetFields, so the cases must follow the
                    // order of that table.
                    switch (field) {
                        case 0: name = KELTO_TRY(in.read_string()); return {};
                        case 1: url = KELTO_TRY(in.read_string()); return {};
                        default: asset.digest = KELTO_TRY(in.read_optional_string()); return {};
                    }
                }));
                // One asset without a name or URL fails the whole list, not just that entry.
                if (!name) return fail("missing field `name`");
                if (!url) return fail("missing field `browser_download_url`");
                asset.name = std::move(*name);
                asset.browser_download_url = std::move(*url);
                release.assets.push_back(std::move(asset));
                return {};
            });
        }));
        releases.push_back(std::move(release));
        return {};
    }));
    return releases;
}

bool is_vulkan_asset_name(std::string_view name) { return matches_asset(name, kVulkanSuffix); }
bool is_cpu_asset_name(std::string_view name) { return matches_asset(name, kCpuSuffix); }

// The pointer refers into the caller's vector and is valid only while that vector lives unchanged;
// null means no match.
const GitHubAsset* find_vulkan_asset(const std::vector<GitHubAsset>& assets) {
    for (const auto& asset : assets)
        if (is_vulkan_asset_name(asset.name)) return &asset;
    return nullptr;
}

const GitHubAsset* find_cpu_asset(const std::vector<GitHubAsset>& assets) {
    for (const auto& asset : assets)
        if (is_cpu_asset_name(asset.name)) return &asset;
    return nullptr;
}

Result<fs::path> ensure_llama_runtime(const AiEventSender& events, const AiEngineConfig& config, const TaskContext& ctx) {
    if (auto found = find_llama_server(config.places)) return *found;
    const fs::path dir = runtime_dir(config.places);
    KELTO_CHECK(kelto::create_directories(dir));
    send_status(events, "Locating standalone Vulkan/CPU AI runtime...");

    auto client = KELTO_TRY(HttpClient::create(release_client(config.timings)));
    const std::string list_url = join_url(config.endpoints.release_api, kReleaseListPath);
    const auto listing = KELTO_TRY(client.fetch(HttpRequest{.url = list_url}, ctx.stop_token()));
    // Checked before parsing, so an HTTP error is reported by its status and not as a decoding
    // failure.
    if (listing.head.status >= 400 && listing.head.status <= 599) return fail(status_error(listing.head.status, list_url));
    auto releases = parse_github_releases(listing.body);
    if (!releases) return fail(fmt::format("error decoding response body: {}", releases.error().outermost()));

    // Two full passes: a Vulkan build in any listed release wins over a CPU build, even when the
    // CPU build stands in an earlier release. Within a pass the first match is kept. The pointer
    // refers into releases, which therefore has to stay alive until the download is over.
    const GitHubAsset* chosen = nullptr;
    for (const auto& release : *releases)
        if (!chosen) chosen = find_vulkan_asset(release.assets);
    for (const auto& release : *releases)
        if (!chosen) chosen = find_cpu_asset(release.assets);
    if (!chosen) return fail(fmt::format("Could not find {} llama.cpp runtime release asset", kPlatformName));

    std::optional<std::string> expected_sha256;
    // Examined before the transfer, so a digest of another kind fails without downloading the
    // archive.
    if (chosen->digest) {
        if (!chosen->digest->starts_with("sha256:"))
            return fail(fmt::format("the runtime asset {} lists a digest that cannot be checked: {}", chosen->name, *chosen->digest));
        // Skips the 7 characters of "sha256:". Lowercased because the later comparison is plain
        // string equality.
        expected_sha256 = ascii_lowercase(chosen->digest->substr(7));
    }

    const fs::path archive = dir / "llama-runtime.zip.part";
    std::optional<FileSink> file;
    // The callbacks can only return a bool, so the reason for a failed open or write is kept here
    // until the transfer has ended.
    std::optional<Error> write_error;
    std::optional<std::uint64_t> declared;
    std::uint64_t downloaded = 0;
    // A start value that differs from 0, so that the 0% report is not suppressed as a repeat.
    unsigned last_percent = 999;
    Sha256 hash;
    int status = 0;
    const auto sent = client.send(
        HttpRequest{.url = chosen->browser_download_url},
        [&](const HttpHead& head) {
            status = head.status;
            // Refused before the file is opened, so an error answer is not written to the archive
            // path.
            if (status >= 400 && status <= 599) return false;
            declared = head.content_length;
            // Truncating discards whatever an earlier attempt left under the same name.
            auto opened = FileSink::open(archive, FileSink::Mode::Truncate);
            if (!opened) {
                write_error = std::move(opened).error();
                return false;
            }
            file.emplace(std::move(*opened));
            return true;
        },
        [&](std::string_view piece) {
            if (auto written = file->write(piece); !written) {
                write_error = std::move(written).error();
                return false;
            }
            // Hashing each piece as it is written avoids reading the archive again for the digest.
            hash.update(piece);
            downloaded += piece.size();
            // Without a declared length, or with a length of 0, no percentage is sent, which also
            // avoids a division by zero.
            if (declared && *declared > 0) {
                const auto percent = static_cast<unsigned>(downloaded * 100 / *declared);
                // Reports multiples of 5, each once in a row. With 200 bytes declared, 20 and 21
                // bytes both give 10 and send one message, while 22 gives 11 and sends none.
                if (percent % 5 == 0 && percent != last_percent) {
                    last_percent = percent;
                    send_status(events, fmt::format("Downloading AI runtime (one-time)... {}%", percent));
                }
            }
            return true;
        },
        ctx.stop_token());
    if (!sent) return fail(sent.error());
    if (status >= 400 && status <= 599) return fail(status_error(status, chosen->browser_download_url));
    if (write_error) return fail(std::move(*write_error));
    // An error status and a failed open have returned by now, so an empty file here means the head
    // callback did not run.
    if (!file) return fail("the runtime download ended before its answer");
    // Closed before the extraction opens the archive by its path, and a failure to close counts as
    // a failed download.
    KELTO_CHECK(file->close());
    if (expected_sha256) {
        if (const auto actual = hash.hex_digest(); actual != *expected_sha256) {
            // A failed removal is ignored so that the digest mismatch remains the reported error.
            std::error_code ignored;
            fs::remove(archive, ignored);
            return fail(fmt::format("the downloaded runtime {} does not match its published SHA-256 digest", chosen->name));
        }
    }

    send_status(events, "Extracting AI runtime...");
    // The lambda captures both paths by value, so the task does not depend on this function's
    // locals.
    auto extraction = ctx.spawn_blocking([archive, dir] { return extract_runtime_zip(archive, dir); });
    try {
        // An exception rethrown by get() is turned into an error, so callers have just the Result
        // to handle.
        return extraction.get();
    } catch (const std::exception& e) {
        return fail(fmt::format("the runtime extraction task failed: {}", e.what()));
    }
}

}  // namespace kelto
