/*
 * Edits leave stored bytes where they are: the text is a list of pieces, each a range of the
 * original string or of the append-only one, and replace() only rewrites that list. Each of the
 * two stores has a sorted vector of its newline offsets, so the newlines in a range are counted by
 * binary search. Lookups by offset or line first let refresh_sums() rebuild the prefix sums if
 * needed, then search those. Code that changes pieces_ must clear sums_valid_, and replace() must
 * also bring size_ up to date.
 */
#include "kelto-text/text_buffer.hpp"

#include <algorithm>

namespace kelto {

namespace {

// base is where bytes begins in its store, so the recorded positions are store offsets, not text
// offsets. The index stays sorted because each call for a store covers bytes after those already
// indexed; the binary searches depend on that.
void index_newlines(std::string_view bytes, std::size_t base, std::vector<std::size_t>& index) {
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
        index.push_back(base + at);
    }
}

}  // namespace

TextBuffer::TextBuffer(std::string text) : original_(std::move(text)), size_(original_.size()) {
    index_newlines(original_, 0, original_newlines_);
    // An empty text gets no piece at all, so the lookups below have to cope with an empty pieces_.
    if (!original_.empty()) {
        pieces_.push_back(make_piece(false, 0, original_.size()));
    }
}

std::size_t TextBuffer::newlines_in(bool added, std::size_t start, std::size_t length) const {
    const auto& index = added ? added_newlines_ : original_newlines_;
    // Counts over the half-open range from start to start + length. With newlines at 3, 7 and 9,
    // start 3 and length 6 find 3 and 7 but not 9, giving 2.
    auto first = std::lower_bound(index.begin(), index.end(), start);
    auto last = std::lower_bound(first, index.end(), start + length);
    return static_cast<std::size_t>(last - first);
}

TextBuffer::Piece TextBuffer::make_piece(bool added, std::size_t start, std::size_t length) const {
    return Piece{added, start, length, newlines_in(added, start, length)};
}

void TextBuffer::refresh_sums() const {
    if (sums_valid_) {
        return;
    }
    piece_offsets_.resize(pieces_.size());
    piece_lines_.resize(pieces_.size());
    std::size_t offset = 0;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        piece_offsets_[i] = offset;
        piece_lines_[i] = lines;
        offset += pieces_[i].length;
        lines += pieces_[i].newlines;
    }
    sums_valid_ = true;
}

TextBuffer::Location TextBuffer::locate(std::size_t offset) const {
    refresh_sums();
    if (pieces_.empty()) {
        return {};
    }
    // The end of the text maps to the end of the last piece, not to a piece past the list. This is
    // the one case where within equals the piece's length.
    if (offset >= size_) {
        return {pieces_.size() - 1, pieces_.back().length};
    }
    // Finds the first piece that starts after offset, then steps back one. With pieces starting at
    // 0 and 5, offset 5 gives piece 1 and within 0: a boundary belongs to the later piece.
    auto after = std::upper_bound(piece_offsets_.begin(), piece_offsets_.end(), offset);
    std::size_t piece = static_cast<std::size_t>(after - piece_offsets_.begin()) - 1;
    return {piece, offset - piece_offsets_[piece]};
}

std::size_t TextBuffer::line_count() const {
    refresh_sums();
    return pieces_.empty() ? 1 : piece_lines_.back() + pieces_.back().newlines + 1;
}

std::size_t TextBuffer::line_start(std::size_t line) const {
    if (line == 0) {
        return 0;
    }
    // line_count() also refreshes the sums, so this test has to come before piece_lines_ is read.
    if (line >= line_count()) {
        return size_;
    }
    // The piece holding the line-th newline: the last one with fewer newlines before it.
    auto first_not_before = std::lower_bound(piece_lines_.begin(), piece_lines_.end(), line);
    // The first entry of piece_lines_ is 0 and line is at least 1 here, so the search never stops
    // at the first piece and the subtraction cannot wrap.
    std::size_t piece_index = static_cast<std::size_t>(first_not_before - piece_lines_.begin()) - 1;
    const Piece& piece = pieces_[piece_index];
    const auto& index = newline_index(piece);
    auto first = std::lower_bound(index.begin(), index.end(), piece.start);
    std::size_t newline = *(first + static_cast<std::ptrdiff_t>(line - piece_lines_[piece_index] - 1));
    return piece_offsets_[piece_index] + (newline - piece.start) + 1;
}

std::size_t TextBuffer::line_end(std::size_t line) const {
    return line + 1 >= line_count() ? size_ : line_start(line + 1) - 1;
}

std::size_t TextBuffer::line_of(std::size_t offset) const {
    if (pieces_.empty()) {
        return 0;
    }
    Location at = locate(std::min(offset, size_));
    const Piece& piece = pieces_[at.piece];
    // Only newlines before the offset count, so the offset of a "\n" still belongs to the line it
    // ends. locate() has refreshed the sums by now.
    return piece_lines_[at.piece] + newlines_in(piece.added, piece.start, at.within);
}

TextPoint TextBuffer::point_at(std::size_t offset) const {
    offset = std::min(offset, size_);
    std::size_t row = line_of(offset);
    return {row, offset - line_start(row)};
}

std::string_view TextBuffer::chunk_at(std::size_t offset) const {
    if (offset >= size_) {
        return {};
    }
    Location at = locate(offset);
    const Piece& piece = pieces_[at.piece];
    return std::string_view(store(piece)).substr(piece.start + at.within, piece.length - at.within);
}

char TextBuffer::at(std::size_t offset) const {
    std::string_view chunk = chunk_at(offset);
    return chunk.empty() ? '\0' : chunk.front();
}

std::string TextBuffer::slice(std::size_t offset, std::size_t length) const {
    std::string out;
    offset = std::min(offset, size_);
    length = std::min(length, size_ - offset);
    out.reserve(length);
    // Each pass copies from one piece. The clamping above keeps the offset below size_ while bytes
    // are wanted, so the chunk is not empty and the loop ends.
    while (out.size() < length) {
        std::string_view chunk = chunk_at(offset + out.size());
        out.append(chunk.substr(0, length - out.size()));
    }
    return out;
}

std::string TextBuffer::text() const { return slice(0, size_); }

std::string TextBuffer::line_text(std::size_t line) const {
    std::size_t start = line_start(line);
    return slice(start, line_end(line) - start);
}

std::size_t TextBuffer::split_at(std::size_t offset) {
    Location at = locate(offset);
    if (pieces_.empty() || at.within == 0) {
        return at.piece;
    }
    Piece& piece = pieces_[at.piece];
    if (at.within == piece.length) {
        return at.piece + 1;
    }
    // The tail must be made first, since the next line overwrites the length it is computed from.
    // The insert may move the pieces, so the reference must not be used after it.
    Piece tail = make_piece(piece.added, piece.start + at.within, piece.length - at.within);
    piece = make_piece(piece.added, piece.start, at.within);
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(at.piece) + 1, tail);
    sums_valid_ = false;
    return at.piece + 1;
}

TextEdit TextBuffer::replace(std::size_t offset, std::size_t length, std::string_view inserted) {
    offset = std::min(offset, size_);
    length = std::min(length, size_ - offset);
    TextEdit edit;
    edit.start = offset;
    edit.old_end = offset + length;
    // Both points describe the old text, so they are taken before any piece changes.
    edit.start_point = point_at(offset);
    edit.old_end_point = point_at(edit.old_end);

    // Splitting at the lower offset first keeps first valid, because the second split only adds a
    // piece at or after it. For length 0 both calls return the same index and nothing is erased.
    std::size_t first = split_at(offset);
    std::size_t last = split_at(offset + length);
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                                pieces_.begin() + static_cast<std::ptrdiff_t>(last));

    if (!inserted.empty()) {
        std::size_t start = added_.size();
        added_.append(inserted);
        // The new newlines must be indexed before make_piece() counts them below.
        index_newlines(inserted, start, added_newlines_);
        // Typing appends to the add buffer right after the previous insertion: grow that piece.
        Piece* before = first > 0 ? &pieces_[first - 1] : nullptr;
        if (before != nullptr && before->added && before->start + before->length == start) {
            *before = make_piece(true, before->start, before->length + inserted.size());
        } else {
            pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                                          make_piece(true, start, inserted.size()));
        }
    }
    // Has to happen before the point_at() call below, which would otherwise search sums from
    // before the edit.
    sums_valid_ = false;
    size_ = size_ - length + inserted.size();

    edit.new_end = offset + inserted.size();
    edit.new_end_point = point_at(edit.new_end);
    return edit;
}

}  // namespace kelto
