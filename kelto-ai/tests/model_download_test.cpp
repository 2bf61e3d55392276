/*
 * Checks parse_content_range, report_download_progress and download_model_file, the last against a
 * local HTTP server that plays the model hub. A test seeds a partial or final file in a temporary
 * folder, picks how the server answers, runs download(), then compares the files on disk, the
 * status texts and the requests received. Whether a request carries a Range header decides which
 * configured answer it gets, so one test can spoil a resume and still serve the restart that
 * follows. Those settings must be in place before download() is called.
 */
#include "kelto-ai/model_download.hpp"

#include "kelto-ai/tests/fake_servers.hpp"
#include "kelto-ai/tests/test_support.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace kelto::testing;

// Start and total are optional independently: an unsatisfied range has a total but no start, and
// an unknown total leaves only the start. A range that ends before it starts, such as 5-1, is
// refused, as is one without the slash and total.
TEST(ContentRange, Forms) {
    const auto full = parse_content_range("bytes 40-99/100");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->first, 40u);
    EXPECT_EQ(full->total, 100u);
    const auto unsatisfied = parse_content_range("bytes */100");
    ASSERT_TRUE(unsatisfied);
    EXPECT_FALSE(unsatisfied->first);
    EXPECT_EQ(unsatisfied->total, 100u);
    const auto unknown_total = parse_content_range("bytes 0-9/*");
    ASSERT_TRUE(unknown_total);
    EXPECT_FALSE(unknown_total->total);
    for (std::string_view bad : {"", "bytes", "items 0-1/2", "bytes 5-1/10", "bytes x-1/2", "bytes 0-1"}) EXPECT_FALSE(parse_content_range(bad)) << bad;
}

// WrongStart and ShortOfTotal send a Content-Range that truthfully describes their bytes, so the
// client can only notice the problem by comparing it with the offset it asked for and with the
// total.
enum class RangeAnswer { Honour, Ignore, WrongStart, Unsatisfiable, NotFound, NoLength, ShortOfTotal, Stall };

// The letters repeat every 26 bytes, so data written at a wrong offset fails a whole-file
// comparison unless the shift is a multiple of 26. At 200000 bytes the full body takes four writes
// of 50000 in send_all.
std::string model_bytes() {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>('a' + i % 26);
    return bytes;
}

class ModelDownload : public ::testing::Test {
protected:
    // The handler captures this and reads content and the answer settings, so they must exist
    // before hub does; declaration order of the members guarantees it.
    ModelDownload()
        : hub([this](const RawRequest& r, RawConnection& c) { answer(r, c); }) {
        config.endpoints.model_hub = hub.url() + "/";
        config.timings = fast_timings();
        config.places = places_in(dir);
    }

    void answer(const RawRequest& r, RawConnection& c) {
        const auto range = r.header("Range");
        std::uint64_t from = 0;
        // Skips the six characters of "bytes=" and lets stoull stop at the dash: "bytes=80000-"
        // gives 80000.
        if (range) from = std::stoull(range->substr(6));
        const std::string n = std::to_string(content.size());
        // Content-Length is the size of the body passed in, not of the whole model, so even a
        // short partial answer is a complete HTTP response.
        const auto send_all = [&](std::string_view body, const std::string& status, std::vector<std::string> headers) {
            headers.push_back("Content-Length: " + std::to_string(body.size()));
            c.write(raw_response(status, headers, ""));
            for (std::size_t at = 0; at < body.size(); at += 50000) {
                if (!c.write(body.substr(at, 50000))) return;
                c.pause(5ms);
            }
        };
        // range_answer applies only to requests with a Range header. A request without one gets
        // the full file with status 200 unless fresh_answer is set, which is what lets a restart
        // succeed after a refused resume.
        RangeAnswer mode = range ? range_answer : RangeAnswer::Ignore;
        if (!range && fresh_answer) mode = *fresh_answer;
        switch (mode) {
            case RangeAnswer::Honour:
                send_all(std::string_view(content).substr(from), "206 Partial Content",
                         {"Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(content.size() - 1) + "/" + n});
                break;
            case RangeAnswer::Ignore: send_all(content, "200 OK", {}); break;
            case RangeAnswer::WrongStart:
                send_all(std::string_view(content).substr(0, 1000), "206 Partial Content", {"Content-Range: bytes 0-999/" + n});
                break;
            case RangeAnswer::Unsatisfiable: c.write(raw_response("416 Range Not Satisfiable", {"Content-Range: bytes */" + unsatisfiable_total, "Content-Length: 0"}, "")); break;
            case RangeAnswer::NotFound: c.write(raw_response("404 Not Found", {"Content-Length: 9"}, "not found")); break;
            // With no Content-Length, the closing of the connection is the only sign that the body
            // has ended.
            case RangeAnswer::NoLength:
                c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                c.write(content);
                break;
            // For a 1000-byte partial file this sends "bytes 1000-1099/200000": the response is
            // whole, but the model is still far from complete.
            case RangeAnswer::ShortOfTotal:
                send_all(std::string_view(content).substr(from, 100), "206 Partial Content",
                         {"Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(from + 99) + "/" + n});
                break;
            // Promises the full length, sends three bytes and holds the connection for 10 seconds,
            // so a quicker end has to come from the client.
            case RangeAnswer::Stall:
                c.write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + n + "\r\n\r\nabc");
                c.pause(10s);
                break;
        }
    }

    Result<fs::path> download() {
        auto [tx, rx] = make_channel<AiEvent>();
        // 999 cannot be a percentage, so the first reportable figure always differs from it, even
        // 0.
        unsigned last = 999;
        calls.clear();
        auto result = download_model_file(
            model,
            [&](std::uint64_t done, std::uint64_t total) {
                calls.emplace_back(done, total);
                report_download_progress(last, tx, model, done, total);
            },
            config);
        statuses = texts_of(drain(rx), AiEvent::Kind::Status);
        return result;
    }
    fs::path final_path() const { return dir / "data/Kelto/models" / fs::path(std::string(model.file)); }
    fs::path part_path() const { return dir / "data/Kelto/models" / fs::path(std::string(model.file) + ".part"); }
    // The model name is spelled out here, so these texts hold only while the first catalog entry
    // is that model.
    std::string percent(int p) const { return "Downloading qwen2.5-coder:1.5b (one-time)... " + std::to_string(p) + "%"; }

    TempDir dir;
    AiEngineConfig config;
    const CatalogModel& model = model_catalog()[0];
    std::string content = model_bytes();
    RangeAnswer range_answer = RangeAnswer::Honour;
    std::optional<RangeAnswer> fresh_answer;
    std::string unsatisfiable_total;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    std::vector<std::string> statuses;
    // Last, so that it stops before the values its handler reads are gone.
    RawHttpServer hub;
};

TEST_F(ModelDownload, AFreshDownloadReportsFromZeroToOneHundred) {
    const auto path = download();
    ASSERT_TRUE(path) << path.error().outermost();
    EXPECT_EQ(*path, final_path());
    EXPECT_EQ(read_all(final_path()), content);
    EXPECT_FALSE(fs::exists(part_path()));
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), percent(0));
    EXPECT_EQ(statuses.back(), percent(100));
    EXPECT_EQ(calls.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{content.size()}));
    const auto requests = hub.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, model.url);
    EXPECT_FALSE(requests[0].header("Range"));
}

// 40% of 200000 is 80000 bytes. The first status must already be 40%, which shows that bytes on
// disk count towards progress.
TEST_F(ModelDownload, ResumesFromFortyPercent) {
    const std::size_t part = content.size() * 40 / 100;
    dir.write("data/Kelto/models/" + std::string(model.file) + ".part", content.substr(0, part));
    const auto path = download();
    ASSERT_TRUE(path) << path.error().outermost();
    EXPECT_EQ(read_all(final_path()), content);
    EXPECT_EQ(statuses.front(), percent(40));
    EXPECT_EQ(statuses.back(), percent(100));
    EXPECT_EQ(hub.requests().at(0).header("Range"), "bytes=" + std::to_string(part) + "-");
}

// The request asks for bytes from 14 on, but a 200 answer carries the file from its start. The old
// bytes must be dropped, or the junk would stay in front of the model.
TEST_F(ModelDownload, AServerThatIgnoresTheRangeStartsOverFromZero) {
    dir.write("data/Kelto/models/" + std::string(model.file) + ".part", "junk junk junk");
    range_answer = RangeAnswer::Ignore;
    ASSERT_TRUE(download());
    EXPECT_EQ(read_all(final_path()), content);
    EXPECT_EQ(statuses.front(), percent(0));
}

TEST_F(ModelDownload, ARangeAnswerThatStartsElsewhereIsNotAppended) {
    dir.write("data/Kelto/models/" + std::string(model.file) + ".part", content.substr(0, 5000));
    range_answer = RangeAnswer::WrongStart;
    const auto path = download();
    ASSERT_TRUE(path) << path.error().outermost();
    EXPECT_EQ(read_all(final_path()), content);
    const auto requests = hub.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Range"), "bytes=5000-");
    EXPECT_FALSE(requests[1].header("Range"));
}

// The server's total equals the size of the partial file, so nothing is left to fetch and one
// request is enough.
TEST_F(ModelDownload, A416ForACompletePartialFileFinishesTheRename) {
    dir.write("data/Kelto/models/" + std::string(model.file) + ".part", content);
    range_answer = RangeAnswer::Unsatisfiable;
    unsatisfiable_total = std::to_string(content.size());
    const auto path = download();
    ASSERT_TRUE(path) << path.error().outermost();
    EXPECT_EQ(read_all(final_path()), content);
    EXPECT_FALSE(fs::exists(part_path()));
    EXPECT_EQ(hub.requests().size(), 1u);
}

// Here the partial file has 200005 bytes against a total of 200000, so it cannot be a finished
// copy and a second request fetches everything.
TEST_F(ModelDownload, A416ForAPartialFileOfAnotherSizeStartsOver) {
    dir.write("data/Kelto/models/" + std::string(model.file) + ".part", content + "extra");
    range_answer = RangeAnswer::Unsatisfiable;
    unsatisfiable_total = std::to_string(content.size());
    ASSERT_TRUE(download());
    EXPECT_EQ(read_all(final_path()), content);
    EXPECT_EQ(hub.requests().size(), 2u);
}

// 1000 bytes on disk plus 100 received make 1100. They stay in the partial file, where a later run
// can resume from them.
TEST_F(ModelDownload, AResumeThatStopsShortOfTheTotalFailsAndKeepsThePartialFile) {
    dir.write("data/Kelto/models/" + std::string(model.file) + ".part", content.substr(0, 1000));
    range_answer = RangeAnswer::ShortOfTotal;
    const auto path = download();
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().outermost(), "Model download incomplete: received 1100 of " + std::to_string(content.size()) + " bytes");
    EXPECT_FALSE(fs::exists(final_path()));
    EXPECT_EQ(read_all(part_path()), content.substr(0, 1100));
}

TEST_F(ModelDownload, NoDeclaredLengthNoPercentages) {
    fresh_answer = RangeAnswer::NoLength;
    ASSERT_TRUE(download());
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(read_all(final_path()), content);
}

// The nine-byte error body must not end up in the partial file.
TEST_F(ModelDownload, A404LeavesThePartialFileAsItWas) {
    dir.write("data/Kelto/models/" + std::string(model.file) + ".part", "partial");
    range_answer = RangeAnswer::NotFound;
    const auto path = download();
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().outermost(), "Model download failed with HTTP 404 Not Found");
    EXPECT_EQ(read_all(part_path()), "partial");
}

TEST_F(ModelDownload, AnEmptyPartialFileCountsAsAbsent) {
    dir.write("data/Kelto/models/" + std::string(model.file) + ".part", "");
    ASSERT_TRUE(download());
    EXPECT_FALSE(hub.requests().at(0).header("Range"));
}

// A non-empty final file is accepted without any request or size check: five bytes are enough. The
// request count at the end covers both runs, so 1 means only the second one reached the server.
TEST_F(ModelDownload, AnExistingFinalFileIsUsedButAnEmptyOneIsMissing) {
    dir.write("data/Kelto/models/" + std::string(model.file), "model");
    auto path = download();
    ASSERT_TRUE(path);
    EXPECT_EQ(statuses, std::vector<std::string>{percent(100)});
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_EQ(read_all(final_path()), "model");

    dir.write("data/Kelto/models/" + std::string(model.file), "");
    path = download();
    ASSERT_TRUE(path);
    EXPECT_EQ(read_all(final_path()), content);
    EXPECT_EQ(hub.requests().size(), 1u);
}

// The 5-second bound lies below the server's 10-second hold, so passing proves that the speed
// limit ended the transfer.
TEST_F(ModelDownload, AStalledDownloadEndsAtTheLowSpeedLimit) {
    fresh_answer = RangeAnswer::Stall;
    config.timings.model_stall_bytes_per_second = 100;
    const auto start = std::chrono::steady_clock::now();
    const auto path = download();
    ASSERT_FALSE(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(read_all(part_path()), "abc");
}

// Percentages are not rounded down to a multiple of five: 3, 11 and 16 report nothing, and the
// second 15 is dropped as a repeat. A total of 0 also reports nothing, since no percentage can be
// computed from it.
TEST_F(ModelDownload, ProgressFiguresAreWholeMultiplesOfFiveOnceEach) {
    auto [tx, rx] = make_channel<AiEvent>();
    unsigned last = 999;
    for (std::uint64_t done : {0, 3, 11, 15, 15, 16, 20, 100}) report_download_progress(last, tx, model, done, 100);
    report_download_progress(last, tx, model, 5, 0);
    const auto texts = texts_of(drain(rx), AiEvent::Kind::Status);
    EXPECT_EQ(texts, (std::vector<std::string>{percent(0), percent(15), percent(20), percent(100)}));
}

}  // namespace
}  // namespace kelto
