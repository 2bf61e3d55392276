#pragma once
// Private to the code editor's sources: one buffer line laid out for drawing and hit-testing.

#include <memory>
#include <string>
#include <vector>

#include <QTextLayout>

#include "kelto-editor/code_editor.hpp"
#include "kelto-editor/line_display.hpp"

namespace kelto {

// Columns per tab stop, for drawing and for Tab.
constexpr int kTabWidth = 4;

inline bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct CodeEditor::LaidOutLine {
    std::size_t line = 0;
    // The bytes laid out: the whole line, or a piece of a long one.
    std::size_t start = 0;
    std::size_t end = 0;
    int x = 0;  // where the piece starts, from the text's left edge
    DisplayLine display;
    std::unique_ptr<QTextLayout> layout;
    int rows = 1;

    // Offsets before the piece give its first unit, offsets after it its end.
    int unit_of(std::size_t offset) const { return offset <= start ? 0 : display.unit_of_byte(offset - start); }
    std::size_t offset_of(int unit) const { return start + display.byte_of(unit); }
    QTextLine row_of(std::size_t offset) const {
        QTextLine row = layout->lineForTextPosition(unit_of(offset));
        return row.isValid() ? row : layout->lineAt(layout->lineCount() - 1);
    }
};

// A line as the last frame laid it out, kept while its bytes and styles stay the same: a keystroke
// changes one line, and shaping all the others again would be most of the frame.
struct CodeEditor::PaintedLine {
    std::size_t line = 0;
    int y = 0;                     // the top of its rows in the viewport
    std::string bytes;             // the laid-out piece's bytes
    std::vector<StyleSpan> spans;  // its styles, from the piece's start
    std::size_t offset_in_line = 0;
    LaidOutLine laid;
};

// The characters of a line near an offset, decoded for caret motion.
struct CodeEditor::NearbyText {
    std::size_t start = 0;  // the first decoded byte
    DisplayLine display;
    bool reaches_start = true;  // the text starts at the line's start
    bool reaches_end = true;    // and ends at its display end
};

}  // namespace kelto
