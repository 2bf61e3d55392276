#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

// A row and a byte column, both 0-based; only "\n" ends a row.
struct TextPoint {
    std::size_t row = 0;
    std::size_t column = 0;
    friend bool operator==(const TextPoint&, const TextPoint&) = default;
};

// One replacement, described before and after it was made (what an incremental parser needs).
struct TextEdit {
    std::size_t start = 0;
    std::size_t old_end = 0;
    std::size_t new_end = 0;
    TextPoint start_point;
    TextPoint old_end_point;
    TextPoint new_end_point;
};

// A piece table over the original text and an append-only buffer of inserted text. The bytes
// are kept exactly as given: nothing is decoded or normalised, and only "\n" separates lines.
class TextBuffer {
  public:
    explicit TextBuffer(std::string text = {});

    std::size_t size() const { return size_; }
    std::size_t line_count() const;
    // Offset of the first byte of a 0-based line; past the last line: size().
    std::size_t line_start(std::size_t line) const;
    // Offset of the line's "\n", or size() for the last line.
    std::size_t line_end(std::size_t line) const;
    std::size_t line_of(std::size_t offset) const;
    TextPoint point_at(std::size_t offset) const;

    std::string text() const;
    std::string slice(std::size_t offset, std::size_t length) const;
    std::string line_text(std::size_t line) const;
    char at(std::size_t offset) const;
    // The longest contiguous run of stored bytes starting at offset (empty at the end); valid
    // until the next change.
    std::string_view chunk_at(std::size_t offset) const;

    // Replaces length bytes at offset (both clamped to the text) by the given bytes.
    TextEdit replace(std::size_t offset, std::size_t length, std::string_view inserted);

  private:
    struct Piece {
        bool added = false;
        std::size_t start = 0;
        std::size_t length = 0;
        std::size_t newlines = 0;
    };
    struct Location {
        std::size_t piece = 0;
        std::size_t within = 0;
    };

    const std::string& store(const Piece& piece) const { return piece.added ? added_ : original_; }
    const std::vector<std::size_t>& newline_index(const Piece& piece) const {
        return piece.added ? added_newlines_ : original_newlines_;
    }
    Piece make_piece(bool added, std::size_t start, std::size_t length) const;
    std::size_t newlines_in(bool added, std::size_t start, std::size_t length) const;
    void refresh_sums() const;
    Location locate(std::size_t offset) const;
    // Splits so that a piece boundary lies at offset; returns the index of the piece after it.
    std::size_t split_at(std::size_t offset);

    std::string original_;
    std::string added_;
    std::vector<std::size_t> original_newlines_;
    std::vector<std::size_t> added_newlines_;
    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
    // Prefix sums over pieces_ (offset and newlines before each piece), rebuilt after changes.
    mutable std::vector<std::size_t> piece_offsets_;
    mutable std::vector<std::size_t> piece_lines_;
    mutable bool sums_valid_ = false;
};

}  // namespace kelto
