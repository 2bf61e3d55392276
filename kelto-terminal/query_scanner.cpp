#include "kelto-terminal/query_scanner.hpp"

#include <cstring>

#include <fmt/format.h>

namespace kelto {
namespace {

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

void QueryScanner::escape_byte(unsigned char byte) {
    if (byte == '[') {
        state_ = State::Csi;
        private_marker_ = intermediate_ = malformed_ = false;
        separators_ = 0;
        params_.clear();
    } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        state_ = State::String;
    } else if (byte == kEsc) {
        state_ = State::Escape;
    } else if (byte == kCan || byte == kSub || byte >= 0x30) {
        state_ = State::Ground;  // a final byte, or an abort
    }
    // Intermediates (0x20-0x2f) and other controls keep the escape open.
}

void QueryScanner::step(unsigned char byte, std::size_t index) {
    switch (state_) {
        case State::Ground:
            if (byte == kEsc) state_ = State::Escape;
            return;
        case State::Escape:
            escape_byte(byte);
            return;
        case State::String:
            if (byte == kEsc) state_ = State::StringEscape;
            else if (byte == kBel || byte == kCan || byte == kSub) state_ = State::Ground;
            return;
        case State::StringEscape:
            // ESC \ ends the string; ESC and anything else ends it and starts a new escape.
            if (byte == '\\') state_ = State::Ground;
            else escape_byte(byte);
            return;
        case State::Csi:
            break;
    }
    if (byte >= 0x40 && byte <= 0x7e) {
        end_sequence(State::Ground, index + 1);
        if (malformed_) return;
        if (auto query = classify_csi(private_marker_, intermediate_, params_, static_cast<char>(byte)))
            events_.push_back({ScanEvent::Kind::Query, index + 1, *query});
    } else if (byte >= 0x3c && byte <= 0x3f) {
        // A private marker counts only as the first byte.
        if (params_.empty() && !private_marker_ && !intermediate_) private_marker_ = true;
        else malformed_ = true;
    } else if (byte >= 0x30 && byte <= 0x3b) {
        if ((byte == ';' || byte == ':') && ++separators_ == kMaxSequenceParams) {
            dropping_ = true;
            events_.push_back({ScanEvent::Kind::DropFrom, index});
        }
        if (intermediate_ || params_.size() >= kMaxParams) malformed_ = true;
        else params_.push_back(static_cast<char>(byte));
    } else if (byte >= 0x20 && byte <= 0x2f) {
        intermediate_ = true;
    } else if (byte == kEsc) {
        end_sequence(State::Escape, index);
    } else if (byte == kCan || byte == kSub || byte >= 0x80) {
        end_sequence(State::Ground, index);
    }
    // Other controls inside a sequence are carried out by the emulator and do not end it.
}

}  // namespace kelto
