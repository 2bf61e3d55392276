#pragma once
// Finds the terminal queries a shell sends (device attributes, status and cursor reports) in its
// output, ahead of the emulator, so that they are answered exactly one way. Keeps its state
// between reads: a query cut between two reads is found once, in the read that completes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

enum class TerminalQuery : std::uint8_t { DeviceAttributes, StatusReport, CursorPosition };

struct QueryHit {
    std::size_t end;  // offset just past the query's final byte, within the scanned bytes
    TerminalQuery query;
};

// What one complete control sequence asks, if anything we answer: "c" with any parameters;
// "n" with exactly the one value 5 or 6. A private marker or an intermediate byte asks nothing.
std::optional<TerminalQuery> classify_csi(bool private_marker, bool intermediate, std::string_view params, char final);

// The reply bytes; the cursor is 0-based.
std::string query_reply(TerminalQuery query, int cursor_row, int cursor_col);

class QueryScanner {
public:
    // The queries completed in `bytes`, in order. The result is valid until the next call.
    const std::vector<QueryHit>& scan(std::string_view bytes);

private:
    enum class State : std::uint8_t { Ground, Escape, Csi, String, StringEscape };

    void step(unsigned char byte, std::size_t index);
    void escape_byte(unsigned char byte);

    State state_ = State::Ground;
    bool private_marker_ = false;
    bool intermediate_ = false;
    bool malformed_ = false;
    std::string params_;
    std::vector<QueryHit> hits_;
};

}  // namespace kelto
