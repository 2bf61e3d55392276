/*
 * Checks the OpenAI-compatible client at three levels: the request text it builds, the parser for
 * one stream chunk, and a whole streamed chat. The first two call the functions directly. The chat
 * tests script the bytes of a local server, pass its URL to stream_openai_chat through run_chat,
 * and then compare the answer, the tokens sent along the way and the requests the server recorded.
 */
#include "kelto-ai/openai_chat.hpp"

#include "kelto-ai/tests/chat_run.hpp"
#include "kelto-ai/tests/fake_servers.hpp"
#include "kelto-ai/tests/test_support.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

using namespace std::chrono_literals;
using namespace kelto::testing;

TEST(OpenAiJson, RequestBodyIsCompactAndOrdered) {
    // The whole string is compared, so key order, spacing and number format all count. The quote
    // and the newline in the inputs must come out as JSON escapes.
    EXPECT_EQ(openai_chat_request_json("qwen2.5-coder:1.5b", "S \"q\"", "U\n"),
              R"({"model":"qwen2.5-coder:1.5b","messages":[{"role":"system","content":"S \"q\""},{"role":"user","content":"U\n"}],)"
              R"("stream":true,"temperature":0.2,"max_tokens":256})");
}

TEST(OpenAiJson, StreamChunks) {
    struct Case {
        std::string_view payload;
        std::optional<std::string> content;
    };
    // Empty content and no content are different results: "" stays an empty string, while null, a
    // missing delta and an empty choices list give nullopt. With two choices, the first one's text
    // is taken.
    const Case ok[] = {
        {R"({"choices":[{"delta":{"content":"Hi"}}]})", "Hi"},
        {R"({"choices":[{"delta":{"role":"assistant"}}]})", std::nullopt},
        {R"({"choices":[{"delta":{"content":null}}]})", std::nullopt},
        {R"({"choices":[{"delta":{"content":""}}]})", ""},
        {R"({"choices":[{"index":0}]})", std::nullopt},
        {R"({"choices":[]})", std::nullopt},
        {R"({"id":"x","object":"chunk"})", std::nullopt},
        {R"({"choices":[{"delta":{"content":"first"}},{"delta":{"content":"second"}}]})", "first"},
    };
    for (const auto& c : ok) {
        SCOPED_TRACE(c.payload);
        const auto chunk = parse_openai_stream_chunk(c.payload);
        ASSERT_TRUE(chunk) << chunk.error().full_text();
        EXPECT_EQ(chunk->first_content, c.content);
    }
    // Each of these must fail as a whole: text after the closing brace, content that is a number,
    // a repeated key, JSON cut off midway, and choices given as an object.
    for (std::string_view bad : {R"({"choices":[{"delta":{"content":"a"}}]} x)", R"({"choices":[{"delta":{"content":5}}]})",
                                 R"({"choices":[{"delta":{"content":"a","content":"b"}}]})", R"({"choices":[{"delta":{"cont)",
                                 R"({"choices":{}})", R"({"choices":[],"choices":[]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_openai_stream_chunk(bad));
    }
}

ChatRun chat_against(RawHttpServer::Handler handler, std::string suffix = "", AiTimings timings = fast_timings()) {
    return run_chat(std::move(handler), [&](const std::string& url, Sender<AiEvent>& tx) {
        return stream_openai_chat({.base_url = url + suffix, .model = "m", .system = "S", .user = "U"}, tx, timings);
    });
}

// Builds a handler that sends each piece as its own write, with gap between them. "<pause>" is a
// marker that is never sent; it holds the connection for 3 s. There is no Content-Length, so the
// body ends when the handler returns and the connection closes.
RawHttpServer::Handler sse(std::vector<std::string> pieces, std::chrono::milliseconds gap = 0ms) {
    return [pieces, gap](const RawRequest&, RawConnection& c) {
        c.write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
        for (const auto& p : pieces) {
            if (p == "<pause>") {
                if (!c.pause(3s)) return;
                continue;
            }
            if (!c.write(p)) return;
            if (gap > 0ms && !c.pause(gap)) return;
        }
    };
}

TEST(OpenAiChat, StreamsContentPiecesUntilDone) {
    const auto start = std::chrono::steady_clock::now();
    // Only "fe", "at: x" and " y" may survive. The first data line has no space after its colon
    // and ends in CRLF, and the second is split inside a JSON key. Broken JSON, the upper-case
    // DATA field, null content, the second choice "z" and everything after [DONE] must leave no
    // trace.
    const auto run = chat_against(sse({": comment\n\nevent: message\nid: 1\nretry: 5\n",
                                       "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n\n",
                                       "data:{\"choices\":[{\"delta\":{\"content\":\"fe\"}}]}\r\n\r\ndata: {\"choices\":[{\"del",
                                       "ta\":{\"content\":\"at: x\"}}]}\n\ndata: {broken\n\nDATA: {\"choices\":[{\"delta\":{\"content\":\"no\"}}]}\n",
                                       "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\n",
                                       "data: {\"choices\":[{\"delta\":{\"content\":\" y\"}},{\"delta\":{\"content\":\"z\"}}]}\n",
                                       "data:[DONE]\n\ndata: {\"choices\":[{\"delta\":{\"content\":\"late\"}}]}\n\n", "<pause>",
                                       "more\n"}),
                                  "//");
    ASSERT_TRUE(run.answer) << run.answer.error().outermost();
    EXPECT_EQ(*run.answer, "feat: x y");
    EXPECT_EQ(run.tokens, (std::vector<std::string>{"fe", "at: x", " y"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);  // the pieces after [DONE] are not waited for
    ASSERT_EQ(run.requests.size(), 1u);
    // The base URL was given with "//" at its end, and neither slash may show up in the path.
    EXPECT_EQ(run.requests[0].target, "/v1/chat/completions");
    EXPECT_EQ(run.requests[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(run.requests[0].header("Authorization"));
    EXPECT_FALSE(run.requests[0].header("User-Agent"));
}

TEST(OpenAiChat, ABodyThatEndsWithoutDoneKeepsWhatCameAndIgnoresAnUnfinishedLine) {
    // The second data line never gets its newline, so "b" is dropped although its JSON is
    // complete.
    const auto run = chat_against(sse({"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n",
                                       "data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}"}));
    ASSERT_TRUE(run.answer);
    EXPECT_EQ(*run.answer, "a");
}

TEST(OpenAiChat, AnEmptyAnswerIsNoErrorHere) {
    const auto run = chat_against(sse({"data: [DONE]\n"}));
    ASSERT_TRUE(run.answer);
    EXPECT_EQ(*run.answer, "");
}

TEST(OpenAiChat, AnErrorStatusCarriesTheBodyText) {
    // Content-Length is 9 because "no model!" has nine bytes. With an empty body, the message
    // below still keeps the colon and the space after it.
    const auto run = chat_against([](const RawRequest&, RawConnection& c) {
        c.write(raw_response("404 Not Found", {"Content-Length: 9"}, "no model!"));
    });
    EXPECT_EQ(run.answer.error().outermost(), "OpenAI-compatible endpoint failed (404 Not Found): no model!");
    const auto busy = chat_against([](const RawRequest&, RawConnection& c) {
        c.write(raw_response("503 Service Unavailable", {"Content-Length: 0"}, ""));
    });
    EXPECT_EQ(busy.answer.error().outermost(), "OpenAI-compatible endpoint failed (503 Service Unavailable): ");
}

TEST(OpenAiChat, TheTimeOutCoversTheStream) {
    AiTimings timings = fast_timings();
    timings.chat_timeout = 300ms;
    // 100 pieces 20 ms apart need about 2 s, far beyond the 300 ms limit, yet no single gap comes
    // near it. The failure therefore shows that the limit runs over the whole stream, and the
    // tokens received before it have still been delivered.
    std::vector<std::string> pieces(100, "data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n");
    const auto run = chat_against(sse(pieces, 20ms), "", timings);
    ASSERT_FALSE(run.answer);
    EXPECT_FALSE(run.tokens.empty());
}

}  // namespace
}  // namespace kelto
