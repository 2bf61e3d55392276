/*
 * Checks TextBuffer against a plain string that receives the same edits. One helper splits the
 * string into lines and another compares text, size and each line lookup with the buffer. Fixed
 * and random edits go through these helpers, while two further tests look at how typed bytes are
 * stored and how ranges outside the text are treated.
 */
#include "kelto-text/text_buffer.hpp"

#include <random>

#include <gtest/gtest.h>

namespace kelto {
namespace {

// Lines as the buffer must see them: split at "\n" only.
std::vector<std::string> model_lines(const std::string& text) {
    // Starting with one empty line gives empty text one line and gives "a\n" two, the second
    // empty.
    std::vector<std::string> lines{""};
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// A failed ASSERT leaves this helper but not the test that called it, so later rounds still run.
void expect_matches_model(const TextBuffer& buffer, const std::string& model) {
    ASSERT_EQ(buffer.text(), model);
    ASSERT_EQ(buffer.size(), model.size());
    auto lines = model_lines(model);
    ASSERT_EQ(buffer.line_count(), lines.size());
    std::size_t offset = 0;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        ASSERT_EQ(buffer.line_start(line), offset) << "line " << line;
        ASSERT_EQ(buffer.line_text(line), lines[line]) << "line " << line;
        ASSERT_EQ(buffer.line_of(offset), line);
        // The position just before the line feed still belongs to the line it ends.
        ASSERT_EQ(buffer.point_at(offset + lines[line].size()), (TextPoint{line, lines[line].size()}));
        // The extra one is the line feed: in "ab\ncd" the lines start at 0 and 3.
        offset += lines[line].size() + 1;
    }
    ASSERT_EQ(buffer.line_start(lines.size()), model.size());
}

TEST(TextBuffer, OnlyLineFeedBreaksLines) {
    // Lone CR, CRLF, U+2028, U+2029, NEL and NUL are bytes like any other.
    const std::string text = "a\rb\r\nc\xE2\x80\xA8" "d\xE2\x80\xA9" "e\xC2\x85" "f" + std::string(1, '\0') + "\n\n";
    TextBuffer buffer(text);
    expect_matches_model(buffer, text);
    // Three line feeds make four lines, the last two of them empty.
    EXPECT_EQ(buffer.line_count(), 4u);
    EXPECT_EQ(buffer.line_text(0), "a\rb\r");
}

TEST(TextBuffer, EditsKeepEveryByteAndTheLineIndex) {
    // The fixed seed gives the same edits on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::vector<std::string> inserts = {"x", "\n", "\r", "\r\n", "hello\nworld", "\xE2\x80\xA8", "", "ab\n\ncd"};
    std::string model = "first line\nsecond\r\nthird\rfourth\n";
    TextBuffer buffer(model);
    for (int round = 0; round < 400; ++round) {
        std::size_t offset = random() % (model.size() + 1);
        // About three rounds in four insert without removing. Otherwise up to six bytes go, and no
        // more than remain after offset, so the string and the buffer cut the same range.
        std::size_t length = random() % 4 == 0 ? random() % (model.size() - offset + 1) % 7 : 0;
        const std::string& inserted = inserts[random() % inserts.size()];
        // Has to be read before the edit, while the end point is checked against the buffer after
        // it.
        TextPoint start = buffer.point_at(offset);
        TextEdit edit = buffer.replace(offset, length, inserted);
        model.replace(offset, length, inserted);
        EXPECT_EQ(edit.start_point, start);
        EXPECT_EQ(edit.new_end, offset + inserted.size());
        EXPECT_EQ(edit.new_end_point, buffer.point_at(edit.new_end));
        expect_matches_model(buffer, model);
    }
}

TEST(TextBuffer, TypingAtOnePlaceKeepsFewPieces) {
    TextBuffer buffer("start\n");
    for (int i = 0; i < 1000; ++i) {
        // Each "k" goes right behind the one before and ahead of the line feed.
        buffer.replace(5 + i, 0, "k");
    }
    EXPECT_EQ(buffer.text(), "start" + std::string(1000, 'k') + "\n");
    // The inserted bytes were appended contiguously, so they form one run.
    EXPECT_EQ(buffer.chunk_at(5).size(), 1000u);
}

TEST(TextBuffer, EmptyAndClampedRanges) {
    TextBuffer buffer;
    EXPECT_EQ(buffer.line_count(), 1u);
    // A line past the last starts at the end of the text, which is 0 here.
    EXPECT_EQ(buffer.line_start(3), 0u);
    EXPECT_EQ(buffer.line_of(10), 0u);
    // Offset 50 falls back to the end of the empty text and the length to nothing; below, a length
    // of 100 from offset 1 removes just "bc".
    buffer.replace(50, 10, "abc");
    EXPECT_EQ(buffer.text(), "abc");
    buffer.replace(1, 100, "");
    EXPECT_EQ(buffer.text(), "a");
}

}  // namespace
}  // namespace kelto
