#include "kelto-terminal/query_scanner.hpp"

#include <cstring>

#include <fmt/format.h>

namespace kelto {
namespace {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kDel = 0x7f;
constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1a;
// Longer parameter lists are never one of our queries; stop collecting them.
constexpr std::size_t kMaxParams = 32;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<TerminalQuery> classify_csi(bool private_marker, bool intermediate, std::string_view params, char final) {
    if (private_marker || intermediate) return std::nullopt;
    if (final == 'c') return TerminalQuery::DeviceAttributes;
    if (final != 'n' || params.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : params) {
        if (!is_digit(c)) return std::nullopt;  // several groups or sub-parameters
        value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 65535u);
    }
    if (value == 5) return TerminalQuery::StatusReport;
    if (value == 6) return TerminalQuery::CursorPosition;
    return std::nullopt;
}

std::string query_reply(TerminalQuery query, int cursor_row, int cursor_col) {
    switch (query) {
        case TerminalQuery::DeviceAttributes:
            return "\x1b[?1;2c";
        case TerminalQuery::StatusReport:
            return "\x1b[0n";
        case TerminalQuery::CursorPosition:
            break;
    }
    return fmt::format("\x1b[{};{}R", cursor_row + 1, cursor_col + 1);
}

const std::vector<ScanEvent>& QueryScanner::scan(std::string_view bytes) {
    events_.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (state_ == State::Ground) {
            // Plain text is most of the output: jump to the next escape.
            const void* esc = std::memchr(bytes.data() + i, kEsc, bytes.size() - i);
            if (!esc) break;
            i = static_cast<std::size_t>(static_cast<const char*>(esc) - bytes.data());
        }
        step(static_cast<unsigned char>(bytes[i]), i);
        ++i;
    }
    return events_;
}

void QueryScanner::end_sequence(State next, std::size_t index) {
    state_ = next;
    if (dropping_) events_.push_back({ScanEvent::Kind::DropUntil, index});
    dropping_ = false;
}

// The states follow the emulator's own parser (libvterm 0.1.4) byte for byte, so that both agree
// on where a sequence starts and ends; only then is the parameter count we keep from it the one
// it would store.
void QueryScanner::step(unsigned char byte, std::size_t index) {
    if (byte == kNul || byte == kDel) return;  // skipped wherever they come
    if (byte == kCan || byte == kSub) {
        end_sequence(State::Ground, index);
        return;
    }
    if (byte == kEsc) {
        const bool in_string = state_ == State::String;
        end_sequence(in_string ? State::StringEscape : State::Escape, index);
        return;
    }
    if (byte == kBel && state_ == State::String) {
        state_ = State::Ground;
        return;
    }
    if (byte < 0x20) return;  // other controls are carried out and leave the state as it is
    switch (state_) {
        case State::Ground:
        case State::String:
            return;
        case State::StringEscape:
            // ESC and a backslash end the string; ESC and anything else abandon it for a new escape.
            if (byte == '\\') {
                state_ = State::Ground;
                return;
            }
            state_ = State::Escape;
            escape_byte(byte);
            return;
        case State::Escape:
            escape_byte(byte);
            return;
        case State::CsiLeader:
            if (byte >= 0x3c && byte <= 0x3f) {
                private_marker_ = true;
                return;
            }
            state_ = State::CsiArgs;
            [[fallthrough]];
        case State::CsiArgs:
            if (is_digit(static_cast<char>(byte)) || byte == ';' || byte == ':') {
                const bool separator = byte == ';' || byte == ':';
                if (separator && ++separators_ == kMaxSequenceParams) {
                    dropping_ = true;
                    events_.push_back({ScanEvent::Kind::DropFrom, index});
                }
                if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(byte));
                else overlong_ = true;
                return;
            }
            state_ = State::CsiIntermed;
            [[fallthrough]];
        case State::CsiIntermed:
            if (byte >= 0x20 && byte <= 0x2f) {
                intermediate_ = true;
                return;
            }
            // A final byte completes the sequence; any other byte ends it unfinished.
            end_sequence(State::Ground, index + 1);
            if (byte < 0x40 || byte > 0x7e || overlong_) return;
            if (auto query = classify_csi(private_marker_, intermediate_, params_, static_cast<char>(byte)))
                events_.push_back({ScanEvent::Kind::Query, index + 1, *query});
            return;
    }
}

void QueryScanner::escape_byte(unsigned char byte) {
    if (byte == '[') {
        state_ = State::CsiLeader;
        private_marker_ = intermediate_ = overlong_ = false;
        separators_ = 0;
        params_.clear();
    } else if (byte == ']' || byte == 'P') {
        state_ = State::String;  // OSC, DCS
    } else if (byte >= 0x30 && byte <= 0x7e) {
        state_ = State::Ground;  // an escape sequence, or a C1 control written as ESC and a letter
    }
    // Intermediates (0x20-0x2f) and bytes from 0x80 up keep the escape open.
}

}  // namespace kelto
