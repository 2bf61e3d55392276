#pragma once
// Hands the emulator only whole UTF-8 sequences. libvterm 0.1.4 keeps an unfinished sequence
// across calls and, when plain text follows it in a later call, writes one code point more than
// its stack array holds; so an unfinished sequence is held back until its last byte arrives, and
// one that another byte cuts short is replaced by U+FFFD. Keeps its state between reads.

#include <string>
#include <string_view>

namespace kelto {

class Utf8Repair {
public:
    // The bytes to hand on; valid until the next call.
    std::string_view repair(std::string_view bytes);

private:
    std::string out_;
    std::string pending_;  // the unfinished sequence held back
    int needed_ = 0;       // continuation bytes it still lacks
};

}  // namespace kelto
