/*
 * Turns body pieces of arbitrary size into whole text lines, and runs an HTTP request whose 2xx
 * body is read that way. Bytes pass through two stores: an incomplete character at the end of a
 * piece waits in pending_, decoded text without its newline waits in buffer_. stream_lines chooses
 * by the status from the head whether a piece goes to the line callback or into the error text.
 */
#include "kelto-ai/line_buffer.hpp"

#include "kelto-platform/utf8.hpp"

namespace kelto {
namespace {

// How many bytes at the end of the text start a character that is not complete yet.
std::size_t unfinished_tail(std::string_view text) {
    // Three bytes are enough, as a character has at most four and one with all four is complete.
    // For a tail of E2 82, back = 1 finds a continuation byte, back = 2 finds the lead E2, which
    // needs 3, so 2 is returned.
    const std::size_t look = std::min<std::size_t>(3, text.size());
    for (std::size_t back = 1; back <= look; ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: the lead is further back
        std::size_t needed = 0;
        if ((byte & 0xE0) == 0xC0) needed = 2;
        else if ((byte & 0xF0) == 0xE0) needed = 3;
        else if ((byte & 0xF8) == 0xF0) needed = 4;
        return needed > back ? back : 0;
    }
    return 0;
}

}  // namespace

bool LineBuffer::feed(std::string_view piece, const std::function<bool(std::string_view)>& on_line) {
    // Must live until the end of the function, because piece may become a view of it.
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_ + std::string(piece);
        pending_.clear();
        piece = joined;
    }
    const std::size_t tail = unfinished_tail(piece);
    pending_.assign(piece.substr(piece.size() - tail));
    piece.remove_suffix(tail);
    if (is_valid_utf8(piece)) {
        buffer_.append(piece);
    } else {
        buffer_.append(to_valid_utf8(piece));
    }

    std::size_t start = 0;
    bool go_on = true;
    for (;;) {
        const auto end = buffer_.find('\n', start);
        if (end == std::string::npos) break;
        const bool keep = on_line(std::string_view(buffer_).substr(start, end - start));
        start = end + 1;
        if (!keep) {
            go_on = false;
            break;
        }
    }
    // Erased after the loop, so the views given to on_line stay valid during the calls. The line
    // that was refused is removed too; later ones stay in buffer_.
    buffer_.erase(0, start);
    return go_on;
}

std::string LineBuffer::rest() const { return buffer_ + to_valid_utf8(pending_); }

Result<LineStreamEnd> stream_lines(HttpClient& client, const HttpRequest& request, LineBuffer& lines,
                                   const std::function<bool(std::string_view)>& on_line, std::stop_token stop) {
    LineStreamEnd end;
    const auto success = [&] { return end.status >= 200 && end.status <= 299; };
    const auto sent = client.send(
        request,
        [&](const HttpHead& head) {
            end.status = head.status;
            return true;
        },
        [&](std::string_view piece) {
            if (success()) return lines.feed(piece, on_line);
            end.error_text.append(piece);
            return true;
        },
        std::move(stop));
    // A status outside 2xx is reported even when reading its body failed; the partial text is then
    // dropped. Status 0 means that no head arrived, which leaves the transport error to be
    // returned.
    if (end.status != 0 && !success()) {
        end.error_text = sent ? to_valid_utf8(end.error_text) : std::string();
        return end;
    }
    if (!sent) return fail(sent.error());
    return end;
}

}  // namespace kelto
