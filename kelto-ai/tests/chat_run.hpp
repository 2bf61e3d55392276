#pragma once
// One streamed chat against the raw server: the answer, the tokens sent to the UI and the requests
// the server saw, for the chat clients' byte-level tests.

#include "kelto-ai/ai_event.hpp"
#include "kelto-ai/tests/raw_http_server.hpp"
#include "kelto-ai/tests/test_support.hpp"
#include "kelto-platform/channel.hpp"
#include "kelto-platform/error.hpp"

#include <string>
#include <utility>
#include <vector>

namespace kelto::testing {

struct ChatRun {
    Result<std::string> answer = fail("not run");
    std::vector<std::string> tokens;
    std::vector<RawRequest> requests;
};

// `stream(base_url, sender)` runs one client's chat against the server's address.
template <class Stream>
ChatRun run_chat(RawHttpServer::Handler handler, Stream stream) {
    RawHttpServer server(std::move(handler));
    auto [tx, rx] = make_channel<AiEvent>();
    ChatRun run;
    run.answer = stream(server.url(), tx);
    run.tokens = texts_of(drain(rx), AiEvent::Kind::Token);
    run.requests = server.requests();
    return run;
}

}  // namespace kelto::testing
