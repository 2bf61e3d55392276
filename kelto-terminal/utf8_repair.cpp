/*
 * Passes bytes through while withholding each UTF-8 sequence until its last byte. A lead byte sets
 * how many continuations are owed, pending_ collects them across calls, and the finished or
 * replaced sequence goes to out_, whose storage the returned view borrows.
 */
#include "kelto-terminal/utf8_repair.hpp"

namespace kelto {
namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte < 0xc0; }

// Continuation bytes a lead byte announces, as libvterm counts them (leads up to 0xfd).
int continuations_after(unsigned char byte) {
    if (byte >= 0xc0 && byte < 0xe0) return 1;
    if (byte >= 0xe0 && byte < 0xf0) return 2;
    if (byte >= 0xf0 && byte < 0xf8) return 3;
    if (byte >= 0xf8 && byte < 0xfc) return 4;
    if (byte >= 0xfc && byte < 0xfe) return 5;
    return 0;
}

}  // namespace

std::string_view Utf8Repair::repair(std::string_view bytes) {
    out_.clear();
    out_.reserve(bytes.size() + pending_.size() + kReplacement.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (needed_ > 0) {
            if (is_continuation(byte)) {
                pending_.push_back(c);
                if (--needed_ == 0) {
                    out_ += pending_;
                    pending_.clear();
                }
                continue;
            }
            // The interrupting byte is not consumed here: it falls through and is judged afresh,
            // so c3 e4 b8 ad gives one U+FFFD and then the whole e4 b8 ad.
            out_ += kReplacement;
            pending_.clear();
            needed_ = 0;
        }
        if (const int needed = continuations_after(byte)) {
            pending_.push_back(c);
            needed_ = needed;
            continue;
        }
        out_.push_back(c);
    }
    return out_;
}

}  // namespace kelto
