#pragma once
// Cuts a streamed body into lines as it arrives. Each piece is decoded as UTF-8 with invalid
// sequences replaced by U+FFFD; a character split between two pieces is joined again first.

#include "kelto-ai/http.hpp"
#include "kelto-platform/error.hpp"

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace kelto {

class LineBuffer {
public:
    // Appends the piece and hands every complete line, without its "\n", to `on_line`, in order.
    // When `on_line` returns false the rest is left unread and feed returns false.
    bool feed(std::string_view piece, const std::function<bool(std::string_view)>& on_line);

    // The text after the last "\n" (an unfinished character at its end becomes U+FFFD).
    std::string rest() const;

private:
    std::string buffer_;   // decoded text not yet ending in "\n"
    std::string pending_;  // the first bytes of a character whose other bytes have not come yet
};

struct LineStreamEnd {
    int status = 0;
    // The body of an answer outside 2xx, as text (invalid UTF-8 replaced); empty when it could
    // not be read.
    std::string error_text;
};

// Sends the request; when the answer is 2xx, feeds its body to `lines` and hands every complete
// line to `on_line` until it returns false. A transport failure of a 2xx answer is an error; the
// status and text of any other answer are the result.
Result<LineStreamEnd> stream_lines(HttpClient& client, const HttpRequest& request, LineBuffer& lines,
                                   const std::function<bool(std::string_view)>& on_line, std::stop_token stop);

}  // namespace kelto
