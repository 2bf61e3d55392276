#pragma once
// Reads a shell's output ahead of the emulator: finds the terminal queries it sends (device
// attributes, status and cursor reports), so that they are answered exactly one way, and the
// control sequences with more parameters than the emulator can hold (libvterm 0.1.4 writes past
// its array of 16 and crashes), so that they are kept from it. Keeps its state between reads: a
// sequence cut between two reads is found once, in the read that completes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

enum class TerminalQuery : std::uint8_t { DeviceAttributes, StatusReport, CursorPosition };

struct ScanEvent {
    enum class Kind : std::uint8_t {
        Query,      // a query ends just before `pos`
        DropFrom,   // the bytes from `pos` on belong to a sequence the emulator must not see
        DropUntil,  // ... up to just before `pos`
    };
    Kind kind;
    std::size_t pos;  // offset within the scanned bytes
    TerminalQuery query = TerminalQuery::DeviceAttributes;  // for Query
};

// The most parameters a control sequence may carry to reach the emulator.
inline constexpr std::size_t kMaxSequenceParams = 16;

// What one complete control sequence asks, if anything we answer: "c" with any parameters;
// "n" with exactly the one value 5 or 6. A private marker or an intermediate byte asks nothing.
std::optional<TerminalQuery> classify_csi(bool private_marker, bool intermediate, std::string_view params, char final);

// The reply bytes; the cursor is 0-based.
std::string query_reply(TerminalQuery query, int cursor_row, int cursor_col);

class QueryScanner {
public:
    // What `bytes` hold, in order. The result is valid until the next call.
    const std::vector<ScanEvent>& scan(std::string_view bytes);
    // Whether the bytes still to come belong to a sequence being kept from the emulator.
    bool dropping() const { return dropping_; }

private:
    enum class State : std::uint8_t { Ground, Escape, CsiLeader, CsiArgs, CsiIntermed, String, StringEscape };

    void step(unsigned char byte, std::size_t index);
    void escape_byte(unsigned char byte);
    // Leaves a sequence; a dropped one ends just before `index`.
    void end_sequence(State next, std::size_t index);

    State state_ = State::Ground;
    bool private_marker_ = false;
    bool intermediate_ = false;
    bool overlong_ = false;
    bool dropping_ = false;
    std::size_t separators_ = 0;
    std::string params_;
    std::vector<ScanEvent> events_;
};

}  // namespace kelto
