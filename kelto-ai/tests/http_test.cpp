/*
 * Runs HttpClient against servers on loopback whose handlers write exact bytes and pause at chosen
 * moments, so timing, chunking and early ends can be provoked. The send calls hand the head and
 * the body pieces to callbacks, while fetch collects the body into its result. Time limits in the
 * checks are shorter than the handlers' pauses, which shows that the client ended the exchange and
 * not the server. The LineBuffer tests need no server and feed strings directly.
 */
#include "kelto-ai/http.hpp"
#include "kelto-ai/line_buffer.hpp"
#include "kelto-platform/tests/env.hpp"

#include "kelto-ai/tests/fake_servers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelto {
namespace {

using namespace std::chrono_literals;
using testing::RawConnection;
using testing::RawHttpServer;
using testing::RawRequest;
using testing::raw_response;

HttpClient client(HttpClientOptions options = {}) {
    auto c = HttpClient::create(std::move(options));
    EXPECT_TRUE(c);
    return std::move(*c);
}

TEST(Http, StatusTexts) {
    EXPECT_EQ(http_status_text(404), "404 Not Found");
    EXPECT_EQ(http_status_text(503), "503 Service Unavailable");
    EXPECT_EQ(http_status_text(416), "416 Range Not Satisfiable");
    // A code without a registered name still gives a text, with a placeholder after the number.
    EXPECT_EQ(http_status_text(299), "299 <unknown status code>");
}

TEST(Http, JoinUrlDropsEveryTrailingSlash) {
    EXPECT_EQ(join_url("http://127.0.0.1:11434", "/api/tags"), "http://127.0.0.1:11434/api/tags");
    EXPECT_EQ(join_url("http://127.0.0.1:11434///", "/api/tags"), "http://127.0.0.1:11434/api/tags");
    // Only the slashes at the end go; a path inside the base URL is kept.
    EXPECT_EQ(join_url("http://127.0.0.1:1234/ollama/", "/api/tags"), "http://127.0.0.1:1234/ollama/api/tags");
}

TEST(Http, JsonStringsAreEscapedAsJsonRequires) {
    EXPECT_EQ(json_string("a\"b\\c\nd\te\x01\x7f\xC3\xA9"), "\"a\\\"b\\\\c\\nd\\te\\u0001\x7f\xC3\xA9\"");
    // A byte that is not valid UTF-8 is replaced by U+FFFD, the bytes EF BF BD, so the result is
    // still valid JSON text.
    EXPECT_EQ(json_string("bad\xFF"), "\"bad\xEF\xBF\xBD\"");
}

TEST(Http, BodyPiecesArriveAsTheyAreSent) {
    RawHttpServer server([](const RawRequest&, RawConnection& c) {
        c.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        // The chunk announces five bytes but the write stops after three, so the decoder has to
        // keep its state between reads. The four chunks hold 5 + 3 + 2 + 1 = 11 bytes, the length
        // of "hello world".
        c.write("5\r\nhel");
        c.pause(30ms);
        c.write("lo\r\n3\r\n wo\r\n");
        c.pause(30ms);
        c.write("2\r\nrl\r\n1\r\nd\r\n0\r\n\r\n");
    });
    auto http = client();
    std::string body;
    int pieces = 0;
    std::optional<int> status;
    const auto head = http.send(
        {.url = server.url() + "/x"},
        [&](const HttpHead& h) {
            status = h.status;
            // The head handler must run before the first body piece.
            EXPECT_EQ(body, "");
            return true;
        },
        [&](std::string_view piece) {
            ++pieces;
            body += piece;
            return true;
        });
    ASSERT_TRUE(head) << head.error().outermost();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "hello world");
    // The exact number depends on how the network groups the writes, so only a lower bound is
    // checked; a body delivered in one go at the end would give 1.
    EXPECT_GE(pieces, 2);
    // A chunked response announces no length.
    EXPECT_FALSE(head->content_length);
}

TEST(Http, TheTotalTimeOutAlsoBoundsAStreamedBody) {
    RawHttpServer server([](const RawRequest&, RawConnection& c) {
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n");
        // At 20 ms a byte the loop lasts about 2 s and sends 100 of the 1000 promised bytes. Data
        // never stops for long, so a limit on idle time alone would not end this exchange.
        for (int i = 0; i < 100; ++i) {
            if (!c.write("x") || !c.pause(20ms)) return;  // keeps sending, never finishes in time
        }
    });
    auto http = client({.total_timeout = 300ms, .ignore_proxies = true});
    std::string body;
    const auto start = std::chrono::steady_clock::now();
    const auto result = http.send({.url = server.url()}, {}, [&](std::string_view p) {
        body += p;
        return true;
    });
    ASSERT_FALSE(result);
    // This is below the 2 s the handler would go on for, with room for a slow machine above the
    // 300 ms limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_FALSE(body.empty());
    EXPECT_NE(result.error().outermost().find("timed out"), std::string::npos) << result.error().outermost();
}

TEST(Http, AStalledBodyEndsAtTheLowSpeedLimit) {
    RawHttpServer server([](const RawRequest&, RawConnection& c) {
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nfirst");
        c.pause(10s);
    });
    // libcurl measures the speed over the last few seconds: 5 bytes in them are below 100 per second.
    auto http = client({.low_speed_time = 1s, .low_speed_bytes_per_second = 100});
    const auto start = std::chrono::steady_clock::now();
    const auto result = http.fetch({.url = server.url()});
    ASSERT_FALSE(result);
    // The handler pauses for 10 s, so an end before 4 s comes from the client's own limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_NE(result.error().outermost().find("error reading a body"), std::string::npos) << result.error().outermost();
}

TEST(Http, RedirectsAreFollowedAndTheFinalHeadIsReported) {
    // The target returns the Range header it received as X-Range, which lets the test see that the
    // header survived the redirect. It is declared before the redirecting server, whose handler
    // refers to it, and so is destroyed after it.
    RawHttpServer target([](const RawRequest& r, RawConnection& c) {
        c.write(raw_response("200 OK", {"Content-Length: 5", "X-Range: " + r.header("Range").value_or("")}, "final"));
    });
    RawHttpServer first([&](const RawRequest&, RawConnection& c) {
        c.write(raw_response("302 Found", {"Location: " + target.url() + "/file", "Content-Length: 0"}, ""));
    });
    auto http = client();
    const auto result = http.fetch({.url = first.url() + "/start", .headers = {{"Range", "bytes=3-"}}});
    ASSERT_TRUE(result) << result.error().outermost();
    EXPECT_EQ(result->head.status, 200);
    // The redirect itself announced a length of 0, so 5 can only come from the final response.
    EXPECT_EQ(result->head.content_length, 5u);
    EXPECT_EQ(result->head.header("x-range"), "bytes=3-");
    EXPECT_EQ(result->body, "final");
}

TEST(Http, LoopbackNeverGoesThroughAProxy) {
    RawHttpServer server([](const RawRequest&, RawConnection& c) { c.write(raw_response("200 OK", {"Content-Length: 2"}, "ok")); });
    // Nothing is expected to listen on port 9, so a request sent through this proxy would fail.
    // The variables are set before the clients are created, so a client that reads them at
    // creation is covered too.
    testing::set_env("http_proxy", "http://127.0.0.1:9");
    testing::set_env("HTTP_PROXY", "http://127.0.0.1:9");
    // The false case is the telling one: even a client that honours proxies must reach loopback
    // directly.
    for (bool ignore : {true, false}) {
        auto http = client({.ignore_proxies = ignore});
        const auto result = http.fetch({.url = server.url()});
        ASSERT_TRUE(result) << result.error().outermost();
        EXPECT_EQ(result->body, "ok");
    }
    testing::unset_env("http_proxy");
    testing::unset_env("HTTP_PROXY");
}

TEST(Http, NoUserAgentUnlessAskedAndPostBodiesAreSentWhole) {
    RawHttpServer server([](const RawRequest&, RawConnection& c) { c.write(raw_response("200 OK", {"Content-Length: 0"}, "")); });
    auto plain = client();
    // For large posts libcurl may add an "Expect: 100-continue" header and wait for a reply before
    // sending the body. The size makes that likely to show, and the check below wants the header
    // absent.
    const std::string big(200000, 'b');
    ASSERT_TRUE(plain.fetch({.method = "POST", .url = server.url() + "/p", .headers = {{"Content-Type", "application/json"}}, .body = big}));
    auto named = client({.user_agent = "kelto-ide/0.1"});
    ASSERT_TRUE(named.fetch({.url = server.url() + "/g"}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_FALSE(requests[0].header("User-Agent"));
    EXPECT_FALSE(requests[0].header("Expect"));
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, big);
    EXPECT_EQ(requests[1].header("User-Agent"), "kelto-ide/0.1");
}

TEST(Http, AHandlerThatSaysStopEndsTheExchangeWithoutAnError) {
    RawHttpServer server([](const RawRequest&, RawConnection& c) {
        // Only 3 of 100000 bytes are sent before the pause, so neither exchange can end by
        // completing. The 2 s limit below covers both together.
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\nabc");
        c.pause(5s);
    });
    auto http = client();
    const auto start = std::chrono::steady_clock::now();
    const auto at_head = http.send({.url = server.url()}, [](const HttpHead&) { return false; }, {});
    // Returning false is a normal end: the result holds the head and no error.
    ASSERT_TRUE(at_head);
    EXPECT_EQ(at_head->status, 200);
    const auto at_body = http.send({.url = server.url()}, {}, [](std::string_view) { return false; });
    ASSERT_TRUE(at_body);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(Http, AStopRequestEndsTheExchangeWithAnError) {
    RawHttpServer server([](const RawRequest&, RawConnection& c) {
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nabc");
        c.pause(5s);
    });
    auto http = client();
    // The token is triggered from another thread while fetch waits for the 97 bytes that do not
    // come. Unlike a handler returning false, this gives an error, so a caller cannot take the
    // partial body for a whole one.
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    const auto result = http.fetch({.url = server.url()}, stop.get_token());
    // The join comes before the assertions because a failing ASSERT returns at once, and
    // destroying a thread that is still joinable terminates the process.
    stopper.join();
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().outermost().find("cancelled"), std::string::npos);
}

TEST(Http, ARefusedConnectionIsATransportError) {
    auto http = client({.total_timeout = 2s, .ignore_proxies = true});
    const auto result = http.fetch({.url = "http://127.0.0.1:9/api/tags"});
    ASSERT_FALSE(result);
    // Only the start is compared; the text after the URL is left open.
    EXPECT_TRUE(result.error().outermost().starts_with("error sending request for url (http://127.0.0.1:9/api/tags)"));
}

TEST(LineBuffer, LinesSplitAnywhereAndCharactersRejoined) {
    LineBuffer lines;
    std::vector<std::string> got;
    const auto take = [&](std::string_view line) {
        got.emplace_back(line);
        return true;
    };
    const std::string text = "one\ntw\xC3\xA9\r\nthree \xE2\x82\xAC\n\nlast";
    // Feeding single bytes cuts the two-byte and three-byte characters apart, so the buffer has to
    // hold their bytes until the line is complete.
    for (char c : text) lines.feed(std::string_view(&c, 1), take);
    // Only the newline is removed: the carriage return stays, and an empty line is delivered as
    // well. Text without a final newline is left for rest().
    EXPECT_EQ(got, (std::vector<std::string>{"one", "tw\xC3\xA9\r", "three \xE2\x82\xAC", ""}));
    EXPECT_EQ(lines.rest(), "last");
}

TEST(LineBuffer, InvalidBytesBecomeReplacementCharacters) {
    LineBuffer lines;
    std::vector<std::string> got;
    // 0xFF is never valid in UTF-8, while 0xC3 starts a two-byte character whose second byte does
    // not come. The first is replaced in the finished line, the second when rest() is asked for.
    lines.feed("a\xFF\n\xC3", [&](std::string_view line) {
        got.emplace_back(line);
        return true;
    });
    EXPECT_EQ(got, std::vector<std::string>{"a\xEF\xBF\xBD"});
    EXPECT_EQ(lines.rest(), "\xEF\xBF\xBD");
}

TEST(LineBuffer, StopsWhereTheHandlerSays) {
    LineBuffer lines;
    std::vector<std::string> got;
    // The line that makes the handler return false is still delivered, the ones after it are not,
    // and feed passes the false on.
    EXPECT_FALSE(lines.feed("a\nstop\nc\n", [&](std::string_view line) {
        got.emplace_back(line);
        return line != "stop";
    }));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "stop"}));
}

}  // namespace
}  // namespace kelto
