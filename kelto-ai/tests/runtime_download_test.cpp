/*
 * Tests how the llama.cpp server runtime is chosen, downloaded, checked and unpacked, from asset
 * names and the release list up to ensure_llama_runtime. The Provisioning fixture serves a release
 * list and a real zip over local HTTP, and its provision() runs one attempt and keeps the status
 * texts. Tests change the list, the HTTP statuses or a digest, then check the result, the recorded
 * requests and the files in a temporary directory. The progress test uses the raw server instead,
 * because it must control how the body is split.
 */
#include "kelto-ai/runtime_download.hpp"

#include "kelto-ai/tests/fake_servers.hpp"
#include "kelto-ai/tests/test_support.hpp"
#include "kelto-ai/tests/zip_maker.hpp"
#include "kelto-platform/sha256.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace kelto::testing;

TEST(RuntimeAssets, ExactNamesOnly) {
    // Case is ignored, but the pattern must cover the whole name.
    for (std::string_view name : {"llama-b4500-bin-ubuntu-vulkan-x64.zip", "LLAMA-B1-BIN-UBUNTU-VULKAN-X64.ZIP"})
        EXPECT_TRUE(is_vulkan_asset_name(name)) << name;
    for (std::string_view name : {"llama-b4500-bin-ubuntu-x64.zip", "Llama-B77-Bin-Ubuntu-X64.Zip"}) EXPECT_TRUE(is_cpu_asset_name(name)) << name;
    // Each name differs from a valid one in a single respect: something added before or after it,
    // a build number that is missing or no number, another system, architecture or archive type,
    // or no vulkan part.
    for (std::string_view name :
         {"llama-b4500-bin-ubuntu-vulkan-x64.zip.sig", "llama-b4500-bin-ubuntu-vulkan-arm64.zip", "llama-bx-bin-ubuntu-vulkan-x64.zip",
          "llama-b-bin-ubuntu-vulkan-x64.zip", "evil-llama-b1-bin-ubuntu-vulkan-x64.zip", "llama-b1-bin-ubuntu-vulkan-x64.tar.gz",
          "llama-b1-bin-win-vulkan-x64.zip", "llama-b1-bin-ubuntu-x64.zip"})
        EXPECT_FALSE(is_vulkan_asset_name(name)) << name;
    // The Vulkan name is refused here just as the plain one is refused above, so the two kinds
    // never overlap in these cases.
    for (std::string_view name : {"llama-b1-bin-ubuntu-x64.zip.zip", "llama-b1-bin-ubuntu-vulkan-x64.zip", "llama-b1-bin-win-cpu-x64.zip",
                                  "cudart-llama-b1-bin-ubuntu-x64.zip"})
        EXPECT_FALSE(is_cpu_asset_name(name)) << name;
}

TEST(RuntimeAssets, ReleaseList) {
    // Only some fields are required. A release may lack its tag or its assets, which then read as
    // an empty list, and an asset may lack its size or have a null digest.
    const auto releases = parse_github_releases(
        R"([{"tag_name":"b2","assets":[{"name":"a","browser_download_url":"u","size":1,"digest":null}]},{"name":"no assets"},)"
        R"({"assets":[{"name":"b","browser_download_url":"v","digest":"sha256:ab"}]}])");
    ASSERT_TRUE(releases) << releases.error().full_text();
    ASSERT_EQ(releases->size(), 3u);
    EXPECT_EQ((*releases)[0].assets[0].name, "a");
    EXPECT_FALSE((*releases)[0].assets[0].digest);
    EXPECT_TRUE((*releases)[1].assets.empty());
    EXPECT_EQ((*releases)[2].assets[0].digest, "sha256:ab");
    // One bad asset fails the whole list: here a missing download URL, then a repeated key, then a
    // name that is a number. An object in place of the array, the form of an API error message,
    // fails too.
    EXPECT_FALSE(parse_github_releases(R"([{"assets":[{"name":"a"}]}])"));
    EXPECT_FALSE(parse_github_releases(R"([{"assets":[{"name":"a","name":"b","browser_download_url":"u"}]}])"));
    EXPECT_FALSE(parse_github_releases(R"([{"assets":[{"name":1,"browser_download_url":"u"}]}])"));
    EXPECT_FALSE(parse_github_releases(R"({"message":"rate limited"})"));
}

// Returns the bytes of an archive with the fake server program, a library and a README, all under
// build/bin. Later tests expect the first two directly in the runtime directory and the README
// left out.
std::string runtime_zip(const TempDir& dir) {
    const auto path = dir / "made.zip";
    make_zip(path, {{.name = "build/bin/llama-server", .content = read_all(KELTO_FAKE_MODEL_SERVER)},
                    {.name = "build/bin/libggml.so", .content = "lib"},
                    {.name = "build/bin/README.md", .content = "readme"}});
    return read_all(path);
}

// Builds the release list from one inner vector per release, holding name, URL and digest of each
// asset. An empty digest leaves the field out. Strings go in without escaping, so they must hold
// no quotes or backslashes. The size of 10 is not the zip's real length, and downloads have to
// succeed all the same.
std::string release_json(const std::vector<std::vector<std::tuple<std::string, std::string, std::string>>>& releases) {
    std::string out = "[";
    for (std::size_t r = 0; r < releases.size(); ++r) {
        if (r) out += ',';
        out += "{\"tag_name\":\"b" + std::to_string(r) + "\",\"assets\":[";
        for (std::size_t a = 0; a < releases[r].size(); ++a) {
            const auto& [name, url, digest] = releases[r][a];
            if (a) out += ',';
            out += "{\"name\":\"" + name + "\",\"browser_download_url\":\"" + url + "\"";
            if (!digest.empty()) out += ",\"digest\":\"" + digest + "\"";
            out += ",\"size\":10}";
        }
        out += "]}";
    }
    return out + "]";
}

class Provisioning : public ::testing::Test {
protected:
    void SetUp() override {
        zip = runtime_zip(dir);
        // The handlers read the fixture's members on each request, so a test can change list_body
        // or a status between two runs without a restart.
        fake.server.Get("/repos/ggml-org/llama.cpp/releases", [this](const httplib::Request& req, httplib::Response& res) {
            list_queries.push_back(req.get_param_value("per_page"));
            user_agents.push_back(req.get_header_value("User-Agent"));
            res.status = list_status;
            res.set_content(list_body, "application/json");
        });
        fake.server.Get(R"(/download/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            // Noted before the status is applied, so refused downloads are listed too.
            downloads.push_back(req.matches[1]);
            res.status = asset_status;
            if (asset_status == 200) res.set_content(zip, "application/zip");
        });
        fake.start();
        // The slash at the end is deliberate: the progress test gives the address without one, and
        // both forms must reach the same route.
        config.endpoints.release_api = fake.url() + "/";
        config.timings = fast_timings();
        config.places = places_in(dir);
    }
    void TearDown() override {
        fake.stop();  // before the values its handlers read are gone
    }

    Result<fs::path> provision() {
        auto [tx, rx] = make_channel<AiEvent>();
        Runtime runtime;
        // get() waits for the task to end, so the events drained next cover the whole run.
        // statuses is replaced on each call, while downloads, list_queries and user_agents keep
        // growing within a test.
        auto result = runtime.run([&](const TaskContext& ctx) { return ensure_llama_runtime(tx, config, ctx); }).get();
        statuses = texts_of(drain(rx), AiEvent::Kind::Status);
        return result;
    }
    std::string asset(std::string name) { return fake.url() + "/download/" + name; }

    TempDir dir;
    FakeHttpServer fake;
    AiEngineConfig config;
    std::string zip;
    std::string list_body = "[]";
    int list_status = 200;
    int asset_status = 200;
    std::vector<std::string> list_queries;
    std::vector<std::string> user_agents;
    std::vector<std::string> downloads;
    std::vector<std::string> statuses;
};

TEST_F(Provisioning, AServerAlreadyThereIsUsedWithoutAnything) {
    // A file next to the executable is enough to end the search: no status, no request and no data
    // directory may follow.
    const auto existing = dir.write("exe/llama-server", "x");
    const auto server = provision();
    ASSERT_TRUE(server);
    EXPECT_EQ(*server, existing);
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(list_queries.empty());
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST_F(Provisioning, ALaterVulkanAssetBeatsAnEarlierCpuOne) {
    const std::string cpu = "llama-b2-bin-ubuntu-x64.zip";
    const std::string vulkan = "llama-b1-bin-ubuntu-vulkan-x64.zip";
    // The newer release offers a CPU build and a Windows Vulkan build; the older one has a
    // signature file and the wanted Vulkan build. All releases must therefore be searched for
    // Vulkan before a CPU build is accepted, and the two lookalikes must be passed over.
    list_body = release_json({{{cpu, asset(cpu), ""}, {"llama-b2-bin-win-vulkan-x64.zip", asset("win"), ""}},
                              {{"LLAMA-B1-BIN-UBUNTU-VULKAN-X64.ZIP.sig", asset("sig"), ""}, {vulkan, asset(vulkan), ""}}});
    const auto server = provision();
    ASSERT_TRUE(server) << server.error().outermost();
    EXPECT_EQ(*server, dir / "data/Kelto/runtime/llama-server");
    EXPECT_EQ(downloads, std::vector<std::string>{vulkan});
    EXPECT_EQ(list_queries, std::vector<std::string>{"10"});
    EXPECT_EQ(user_agents, std::vector<std::string>{"kelto-ide/0.1"});
    // Three is the least that can occur: locating, one percentage and extracting. The second entry
    // and the last but one are then the same 100% line. The assertion also keeps the indexes below
    // in range.
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), "Locating standalone Vulkan/CPU AI runtime...");
    EXPECT_TRUE(statuses[1].starts_with("Downloading AI runtime (one-time)... "));
    EXPECT_EQ(statuses[statuses.size() - 2], "Downloading AI runtime (one-time)... 100%");
    EXPECT_EQ(statuses.back(), "Extracting AI runtime...");
    EXPECT_TRUE(fs::exists(dir / "data/Kelto/runtime/libggml.so"));
    EXPECT_FALSE(fs::exists(dir / "data/Kelto/runtime/README.md"));
    // The archive is downloaded under this name and must be gone after unpacking.
    EXPECT_FALSE(fs::exists(dir / "data/Kelto/runtime/llama-runtime.zip.part"));
    EXPECT_TRUE((fs::status(*server).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(Provisioning, TheCpuBuildWhenNoReleaseHasVulkan) {
    const std::string cpu = "llama-b9-bin-ubuntu-x64.zip";
    // The first release has no assets at all, which must not end the search.
    list_body = release_json({{}, {{cpu, asset(cpu), ""}}});
    ASSERT_TRUE(provision());
    EXPECT_EQ(downloads, std::vector<std::string>{cpu});
}

TEST_F(Provisioning, NoMatchingAsset) {
    // Three ways to find nothing: no releases, a release without assets, and one whose only asset
    // is for Windows.
    for (const std::string& body : {std::string("[]"), std::string(R"([{"name":"x"}])"),
                                   release_json({{{"llama-b1-bin-win-vulkan-x64.zip", asset("w"), ""}}})}) {
        list_body = body;
        const auto server = provision();
        ASSERT_FALSE(server);
        EXPECT_EQ(server.error().outermost(), "Could not find Linux llama.cpp runtime release asset");
        // The runtime directory is created before the search, so it exists after the failure but
        // holds nothing.
        EXPECT_TRUE(fs::is_directory(dir / "data/Kelto/runtime"));
        EXPECT_TRUE(fs::is_empty(dir / "data/Kelto/runtime"));
        EXPECT_EQ(statuses, std::vector<std::string>{"Locating standalone Vulkan/CPU AI runtime..."});
    }
}

TEST_F(Provisioning, A404OnEitherRequestEndsBeforeTheArchiveIsWritten) {
    list_status = 404;
    auto server = provision();
    ASSERT_FALSE(server);
    EXPECT_NE(server.error().outermost().find("404 Not Found"), std::string::npos);
    list_status = 200;
    const std::string vulkan = "llama-b1-bin-ubuntu-vulkan-x64.zip";
    list_body = release_json({{{vulkan, asset(vulkan), ""}}});
    // A leftover from an earlier attempt shows when the file is opened: if that happened before
    // the status check, the 404 below would already have emptied it.
    dir.write("data/Kelto/runtime/llama-runtime.zip.part", "left from before");
    asset_status = 404;
    server = provision();
    ASSERT_FALSE(server);
    EXPECT_NE(server.error().outermost().find("404 Not Found"), std::string::npos);
    EXPECT_EQ(read_all(dir / "data/Kelto/runtime/llama-runtime.zip.part"), "left from before");
}

TEST_F(Provisioning, AnUnreadableListIsADecodeError) {
    list_body = "{not json";
    const auto server = provision();
    ASSERT_FALSE(server);
    EXPECT_TRUE(server.error().outermost().starts_with("error decoding response body")) << server.error().outermost();
}

TEST_F(Provisioning, ThePublishedDigestMustMatch) {
    // Hashes the very bytes that the fixture serves, so this digest is the right one for every
    // asset here.
    Sha256 hash;
    hash.update(zip);
    const std::string good = "sha256:" + hash.hex_digest();
    const std::string vulkan = "llama-b1-bin-ubuntu-vulkan-x64.zip";
    // The form is right, with 64 hex digits as SHA-256 has, so it is the comparison that fails and
    // not the reading of the digest.
    list_body = release_json({{{vulkan, asset(vulkan), "sha256:" + std::string(64, '0')}}});
    auto server = provision();
    ASSERT_FALSE(server);
    EXPECT_EQ(server.error().outermost(), "the downloaded runtime " + vulkan + " does not match its published SHA-256 digest");
    EXPECT_FALSE(fs::exists(dir / "data/Kelto/runtime/llama-server"));
    // The check comes before unpacking, so a mismatch never reaches the extracting step.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Extracting AI runtime..."), 0);

    // A digest of another kind is an error; it is not treated as if none had been published.
    list_body = release_json({{{vulkan, asset(vulkan), "md5:00"}}});
    ASSERT_FALSE(provision());

    std::string upper = good;
    // Skips the seven characters of "sha256:" and raises only the hex digits, so success means
    // they are compared without regard to case. It also shows that the two failed attempts do not
    // block a later one in the same directory.
    std::transform(upper.begin() + 7, upper.end(), upper.begin() + 7, ::toupper);
    list_body = release_json({{{vulkan, asset(vulkan), upper}}});
    server = provision();
    ASSERT_TRUE(server) << server.error().outermost();
}

// Percentages over the raw server, whose pieces arrive one by one.
TEST(ProvisioningProgress, MultiplesOfFiveOnceEachAndNoneWithoutALength) {
    const TempDir dir;
    // Small enough that each piece below arrives whole.
    make_zip(dir / "small.zip", {{.name = "llama-server", .content = std::string(3000, 's'), .deflate = false}});
    const std::string zip = read_all(dir / "small.zip");
    const std::size_t n = zip.size();
    // With n = 3200 the cuts are 16, 96, 384, 480 and 3200 bytes, or 0, 3, 12, 15 and 100 percent
    // when truncated. Only multiples of five are reported, so 0, 15 and 100 appear, and the jump
    // from 3 to 12 does not make up for 5 or 10. The 15% cut is rounded up: with n = 3210, 481
    // bytes would still count as 14%, while 482 give 15%.
    const std::vector<std::size_t> cuts = {n / 200, n * 3 / 100, n * 12 / 100, (n * 15 + 99) / 100, n};
    for (const bool with_length : {true, false}) {
        SCOPED_TRACE(with_length);
        // Declared before the list server, whose handler asks it for its URL, so it is also
        // destroyed after that server.
        RawHttpServer hub([&](const RawRequest&, RawConnection& c) {
            std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
            // Without this header the client cannot know the total, so no percentage may be
            // reported; the end of the connection then ends the body.
            if (with_length) head += "Content-Length: " + std::to_string(n) + "\r\n";
            c.write(head + "\r\n");
            std::size_t at = 0;
            for (const auto cut : cuts) {
                c.write(std::string_view(zip).substr(at, cut - at));
                at = cut;
                // The wait keeps neighbouring pieces from being merged into one read, which would
                // skip a percentage.
                c.pause(40ms);
            }
        });
        FakeHttpServer list;
        list.server.Get("/repos/ggml-org/llama.cpp/releases", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(release_json({{{"llama-b1-bin-ubuntu-vulkan-x64.zip", hub.url() + "/asset", ""}}}), "application/json");
        });
        list.start();
        AiEngineConfig config{.endpoints = {.release_api = list.url()}, .timings = fast_timings(), .places = places_in(dir)};
        auto [tx, rx] = make_channel<AiEvent>();
        Runtime runtime;
        const auto server = runtime.run([&](const TaskContext& ctx) { return ensure_llama_runtime(tx, config, ctx); }).get();
        ASSERT_TRUE(server) << server.error().outermost();
        const auto statuses = texts_of(drain(rx), AiEvent::Kind::Status);
        if (with_length) {
            EXPECT_EQ(statuses, (std::vector<std::string>{"Locating standalone Vulkan/CPU AI runtime...",
                                                          "Downloading AI runtime (one-time)... 0%", "Downloading AI runtime (one-time)... 15%",
                                                          "Downloading AI runtime (one-time)... 100%", "Extracting AI runtime..."}));
        } else {
            EXPECT_EQ(statuses, (std::vector<std::string>{"Locating standalone Vulkan/CPU AI runtime...", "Extracting AI runtime..."}));
        }
        // Removes the installed runtime, so the second round has to download again and does not
        // find the server left by the first.
        fs::remove_all(dir / "data");
    }
}

}  // namespace
}  // namespace kelto
