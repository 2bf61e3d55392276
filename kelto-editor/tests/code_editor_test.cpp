#include "kelto-editor/code_editor.hpp"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kelto {
namespace {

void press(CodeEditor& editor, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&editor, static_cast<Qt::Key>(key), modifiers);
}

void type(CodeEditor& editor, const QString& text) { QTest::keyClicks(&editor, text); }

struct Shown {
    explicit Shown(std::string_view language, std::string text, bool wrap = false)
        : editor(language, std::move(text), wrap) {
        editor.resize(480, 240);
        editor.show();
        editor.focus();
        QApplication::processEvents();
    }
    CodeEditor editor;
};

TEST(CodeEditor, CreationAndHighlightingFireNoChange) {
    CodeEditor editor("rust", "fn main() {}\n", false);
    QSignalSpy changes(&editor, &CodeEditor::text_changed);
    editor.resize(400, 200);
    editor.show();
    editor.highlighter().finish_parsing();
    editor.move_caret_to_line(0);
    editor.set_soft_wrap(true);
    editor.set_font_size(20);
    QApplication::processEvents();
    editor.grab();
    EXPECT_EQ(changes.count(), 0);
}

TEST(CodeEditor, UserEditsUndoAndRedoFireChange) {
    Shown shown("text", "abc");
    CodeEditor& editor = shown.editor;
    QSignalSpy changes(&editor, &CodeEditor::text_changed);
    press(editor, Qt::Key_End);
    type(editor, "de");
    EXPECT_EQ(editor.text(), "abcde");
    int after_typing = changes.count();
    EXPECT_EQ(after_typing, 2);
    press(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), "abc");  // the typed word undoes at once
    EXPECT_EQ(changes.count(), after_typing + 1);
    press(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.text(), "abcde");
    EXPECT_EQ(changes.count(), after_typing + 2);
    press(editor, Qt::Key_Left);  // caret moves are not changes
    EXPECT_EQ(changes.count(), after_typing + 2);
}

TEST(CodeEditor, CaretLineAndColumnCountCharacters) {
    Shown shown("text", "first\n\xC3\xA9t\xC3\xA9 x\nlast");
    CodeEditor& editor = shown.editor;
    EXPECT_EQ(editor.caret_position(), (CaretPosition{0, 0}));
    press(editor, Qt::Key_Down);
    press(editor, Qt::Key_End);
    EXPECT_EQ(editor.caret_position(), (CaretPosition{1, 5}));  // 5 characters, 7 bytes
    press(editor, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(editor.caret_position(), (CaretPosition{1, 4}));
}

TEST(CodeEditor, TheColumnOfALongLineCountsCharactersAcrossItsBlocks) {
    // Long lines are counted in blocks of 64 KiB: characters of 2, 3 and 4 bytes and runs of
    // stray continuation bytes fall across every block end some time.
    const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80\x80\x80\x80\x80", "a"};
    std::string line;
    std::size_t characters = 0;
    for (std::size_t i = 0; line.size() < 300'000; ++i) {
        const std::string& piece = pieces[i % 5 == 4 ? 4 : (i * 7 + i / 5) % 4];
        line += piece;
        characters += piece.front() == '\x80' ? piece.size() : 1;  // a stray byte is one character
    }
    Shown shown("text", "x\n" + line);
    CodeEditor& editor = shown.editor;
    editor.set_selection({editor.buffer().size(), editor.buffer().size()});
    EXPECT_EQ(editor.caret_position(), (CaretPosition{1, characters}));
    type(editor, "z");  // the line now spans two stored pieces
    EXPECT_EQ(editor.caret_position(), (CaretPosition{1, characters + 1}));
}

// "line 0\nline 1\n..." up to count lines.
std::string numbered_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    return text;
}

TEST(CodeEditor, MoveToLineClampsAndScrolls) {
    Shown shown("text", numbered_lines(500));
    CodeEditor& editor = shown.editor;
    editor.move_caret_to_line(300);
    EXPECT_EQ(editor.caret_position(), (CaretPosition{300, 0}));
    int top = editor.verticalScrollBar()->value();
    EXPECT_LE(top, 300);
    EXPECT_GT(top + editor.verticalScrollBar()->pageStep(), 300);
    editor.move_caret_to_line(100000);
    EXPECT_EQ(editor.selection().caret, editor.buffer().size());
}

TEST(CodeEditor, SoftWrapTogglesAtAnyTime) {
    Shown shown("text", std::string(400, 'x') + "\nnext");
    CodeEditor& editor = shown.editor;
    editor.grab();
    EXPECT_GT(editor.horizontalScrollBar()->maximum(), 0);
    editor.set_soft_wrap(true);
    editor.grab();
    EXPECT_EQ(editor.horizontalScrollBar()->maximum(), 0);
    // Down from the first row of a wrapped line stays inside that line.
    press(editor, Qt::Key_Down);
    EXPECT_EQ(editor.caret_position().line, 0u);
    EXPECT_GT(editor.caret_position().column, 0u);
    editor.set_soft_wrap(false);
    press(editor, Qt::Key_Down);
    EXPECT_EQ(editor.caret_position().line, 1u);
}

TEST(CodeEditor, ReturnsTheBytesItWasGivenPlusEdits) {
    const std::string original = std::string("a\rb\r\nc\xE2\x80\xA8" "d\xE2\x80\xA9" "e\xFF\x01\n");
    Shown shown("text", original);
    CodeEditor& editor = shown.editor;
    EXPECT_EQ(editor.text(), original);
    EXPECT_EQ(editor.buffer().line_count(), 3u);
    // End stops before the "\r" of "\r\n"; typing there keeps the pair intact.
    press(editor, Qt::Key_End);
    type(editor, "!");
    EXPECT_EQ(editor.text(), std::string("a\rb!\r\nc\xE2\x80\xA8" "d\xE2\x80\xA9" "e\xFF\x01\n"));
    // Delete at the line end removes the whole "\r\n".
    press(editor, Qt::Key_Delete);
    EXPECT_EQ(editor.text(), std::string("a\rb!c\xE2\x80\xA8" "d\xE2\x80\xA9" "e\xFF\x01\n"));
    press(editor, Qt::Key_Z, Qt::ControlModifier);
    press(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), original);
}

TEST(CodeEditor, IndentationAndAutoIndent) {
    Shown shown("rust", "fn f() {\n    let a = 1;\nb\n");
    CodeEditor& editor = shown.editor;
    press(editor, Qt::Key_End);
    press(editor, Qt::Key_Return);
    EXPECT_EQ(editor.text(), "fn f() {\n    \n    let a = 1;\nb\n");
    editor.set_selection({0, editor.buffer().size()});
    press(editor, Qt::Key_Tab);
    EXPECT_EQ(editor.text(), "    fn f() {\n        \n        let a = 1;\n    b\n");
    press(editor, Qt::Key_Backtab);
    press(editor, Qt::Key_Backtab);
    EXPECT_EQ(editor.text(), "fn f() {\n\nlet a = 1;\nb\n");
}

TEST(CodeEditor, SelectionByKeyboardAndClipboard) {
    Shown shown("text", "one two three");
    CodeEditor& editor = shown.editor;
    press(editor, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.selection(), (TextSelection{0, 3}));
    press(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), " two three");
    press(editor, Qt::Key_End);
    press(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), " two threeone");

    QApplication::clipboard()->setText(QStringLiteral("\r\nfour\r\nfive\rsix"));
    press(editor, Qt::Key_V, Qt::ControlModifier);  // pasted lines break at "\n" like every other line
    EXPECT_EQ(editor.text(), " two threeone\nfour\nfive\rsix");
}

TEST(CodeEditor, KeyboardMotions) {
    struct Case {
        const char* name;
        std::size_t start;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::size_t expected;
    };
    // "    let value = 10;\nnext line\n"
    const std::vector<Case> cases = {
        {"word right skips blanks and a word", 4, Qt::Key_Right, Qt::ControlModifier, 7},
        {"word right over punctuation", 14, Qt::Key_Right, Qt::ControlModifier, 15},
        {"word left", 13, Qt::Key_Left, Qt::ControlModifier, 8},
        {"word right at the line end goes to the next line", 19, Qt::Key_Right, Qt::ControlModifier, 20},
        {"home goes to the first non-blank", 10, Qt::Key_Home, Qt::NoModifier, 4},
        {"home again goes to the line start", 4, Qt::Key_Home, Qt::NoModifier, 0},
        {"end", 2, Qt::Key_End, Qt::NoModifier, 19},
        {"down keeps the column", 6, Qt::Key_Down, Qt::NoModifier, 26},
        {"page down stops at the end", 0, Qt::Key_PageDown, Qt::NoModifier, 30},
        {"up keeps the column", 26, Qt::Key_Up, Qt::NoModifier, 6},
        {"page up stops at the start", 25, Qt::Key_PageUp, Qt::NoModifier, 0},
        {"document start", 25, Qt::Key_Home, Qt::ControlModifier, 0},
    };
    Shown shown("text", "    let value = 10;\nnext line\n");
    CodeEditor& editor = shown.editor;
    for (const Case& c : cases) {
        editor.set_selection({c.start, c.start});
        press(editor, c.key, c.modifiers);
        EXPECT_EQ(editor.selection(), (TextSelection{c.expected, c.expected})) << c.name;
    }
}

TEST(CodeEditor, WordMotionsCrossWordsLongerThanTheTextLookedAtFirst) {
    // Motion decodes the text near the caret first; words and blanks far longer still move whole.
    const std::string word(3000, 'w');
    const std::string blanks(2000, ' ');
    const std::string text = "a " + word + blanks + "b\xC3\xA9";
    Shown shown("text", text);
    CodeEditor& editor = shown.editor;
    editor.set_selection({2, 2});
    press(editor, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(editor.selection().caret, 2 + word.size());
    press(editor, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(editor.selection().caret, text.size());  // the blanks and "bé"
    press(editor, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(editor.selection().caret, 2 + word.size() + blanks.size());
    press(editor, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(editor.selection().caret, 2u);
    press(editor, Qt::Key_Left);
    press(editor, Qt::Key_Left);
    EXPECT_EQ(editor.selection().caret, 0u);
    editor.set_selection({text.size(), text.size()});
    press(editor, Qt::Key_Left);  // one character of two bytes
    EXPECT_EQ(editor.selection().caret, text.size() - 2);
    press(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor.text(), "a " + word + blanks + "\xC3\xA9");
}

TEST(CodeEditor, AFrameDrawnFromKeptLinesEqualsOneDrawnAfresh) {
    // Lines the last frame laid out are drawn again without laying them out anew; after edits
    // that change lines and the colours of others, the frame must look as a new editor draws it.
    std::string text = "/* all a comment\n";
    for (int i = 0; i < 60; ++i) {
        text += "let value" + std::to_string(i) + " = \"text\"; // note\n";
    }
    text += "*/\n";
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        Shown kept("typescript", text, wrap);
        kept.editor.set_font_size(16);
        kept.editor.highlighter().finish_parsing();
        kept.editor.viewport()->grab();
        press(kept.editor, Qt::Key_Delete);  // the comment is gone: the lines after it are code
        press(kept.editor, Qt::Key_Down);
        press(kept.editor, Qt::Key_End);
        type(kept.editor, " x");
        press(kept.editor, Qt::Key_Return);
        kept.editor.highlighter().finish_parsing();
        QApplication::processEvents();

        Shown fresh("typescript", kept.editor.text(), wrap);
        fresh.editor.set_font_size(16);
        fresh.editor.set_selection(kept.editor.selection());
        fresh.editor.highlighter().finish_parsing();
        for (CodeEditor* editor : {&kept.editor, &fresh.editor}) {
            editor->clearFocus();  // no caret in either
        }
        // A horizontal scroll bar that appears (lines wider than the viewport) resizes the
        // viewport on a later turn of the event loop.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(kept.editor.viewport()->grab().toImage(), fresh.editor.viewport()->grab().toImage());
    }
}

// What the window shows of the editor's viewport, as its last paints left it.
QImage on_screen(CodeEditor& editor) {
    const QRect area(editor.viewport()->mapTo(editor.window(), QPoint()), editor.viewport()->size());
    return QGuiApplication::primaryScreen()
        ->grabWindow(editor.window()->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST(CodeEditor, RowsRepaintedAfterEditsLeaveTheScreenAsAWholeFrameDrawsIt) {
    // An edit within a line repaints that line's rows; colours it changes on other lines (the
    // comment that opens the text is undone) must reach the screen too. The large text is only
    // parsed where it is shown, in the paint.
    std::string code = "/* all a comment\n";
    for (int i = 0; i < 60; ++i) {
        code += "let value" + std::to_string(i) + " = \"text\"; // note\n";
    }
    code += "*/\n";
    std::string large = code;
    while (large.size() <= HighlightLimits{}.whole_tree_bytes) {
        large += "let more = 1;\n";
    }
    const std::pair<const std::string&, bool> cases[] = {{code, false}, {code, true}, {large, false}};
    for (const auto& [text, wrap] : cases) {
        SCOPED_TRACE(text.size());
        SCOPED_TRACE(wrap);
        Shown shown("typescript", text, wrap);
        CodeEditor& editor = shown.editor;
        editor.clearFocus();  // no blinking caret
        QApplication::processEvents();
        auto settle = [&] {
            editor.highlighter().finish_parsing();
            for (int i = 0; i < 4; ++i) {
                QApplication::processEvents();
            }
            EXPECT_EQ(on_screen(editor), editor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32));
        };
        press(editor, Qt::Key_Delete);  // "* all a comment": the lines after it are code
        settle();
        press(editor, Qt::Key_End);
        type(editor, "x");
        settle();
        press(editor, Qt::Key_Z, Qt::ControlModifier);
        press(editor, Qt::Key_Z, Qt::ControlModifier);  // the comment is back
        settle();
    }
}

TEST(CodeEditor, DoubleClickSelectsAWordAndTripleClickALine) {
    Shown shown("text", "alpha beta\ngamma\n");
    CodeEditor& editor = shown.editor;
    // Find a point inside "beta" by clicking along the first row.
    QPoint point;
    for (int x = 0; x < editor.viewport()->width(); x += 2) {
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(x, 10));
        if (editor.selection().caret == 8) {
            point = QPoint(x, 10);
            break;
        }
    }
    ASSERT_FALSE(point.isNull());
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(editor.selection(), (TextSelection{6, 10}));
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(editor.selection(), (TextSelection{0, 11}));
}

TEST(CodeEditor, InputMethodCommitsComposedText) {
    Shown shown("text", "x");
    CodeEditor& editor = shown.editor;
    QSignalSpy changes(&editor, &CodeEditor::text_changed);
    QInputMethodEvent preedit("a\u0306", {});
    QApplication::sendEvent(&editor, &preedit);
    EXPECT_EQ(editor.text(), "x");
    EXPECT_EQ(changes.count(), 0);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xE1\xBA\xAF"));
    QApplication::sendEvent(&editor, &commit);
    EXPECT_EQ(editor.text(), "\xE1\xBA\xAFx");
    EXPECT_EQ(changes.count(), 1);
}

TEST(CodeEditor, ALineBeingComposedAtTheViewportsFootIsDrawnOnce) {
    // The line being composed is laid out afresh in every frame; cut off by the viewport's foot,
    // it must not ask for frame after frame.
    Shown shown("text", numbered_lines(100));
    CodeEditor& editor = shown.editor;
    // A font size whose rows do not fill the viewport evenly (the caret is a row high).
    int row = 0;
    int whole_rows = 0;
    for (double size = 12; size < 40; ++size) {
        editor.set_font_size(size);
        row = static_cast<const QWidget&>(editor).inputMethodQuery(Qt::ImCursorRectangle).toRect().height();
        whole_rows = (editor.viewport()->height() - 4) / row;  // below a padding of 4 px
        if ((editor.viewport()->height() - 4) % row != 0) {
            break;
        }
    }
    editor.move_caret_to_line(60);
    editor.verticalScrollBar()->setValue(60 - whole_rows);  // line 60 is cut off by the foot
    QInputMethodEvent preedit("a\u0306", {});
    QApplication::sendEvent(&editor, &preedit);
    QApplication::processEvents();
    int paints = 0;
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter(paints);
    editor.viewport()->installEventFilter(&counter);
    for (int turn = 0; turn < 10; ++turn) {
        QApplication::processEvents();
    }
    EXPECT_LE(paints, 1);
}

TEST(CodeEditor, FontSizeIsClamped) {
    CodeEditor editor("text", "", false);
    for (auto [given, used] : {std::pair{2.0, 6.0}, {500.0, 96.0}, {std::nan(""), 14.0}, {18.0, 18.0}}) {
        editor.set_font_size(given);
        EXPECT_EQ(editor.font_size(), used);
    }
}

// Pixels of the viewport in the text area that are neither of the two backgrounds: drawn text.
int text_pixels(CodeEditor& editor) {
    const QImage image = editor.viewport()->grab().toImage();
    const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
    const QRgb current_line = image.pixel(image.width() - 2, 8);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = image.width() / 4; x < image.width() - 4; ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += pixel != background && pixel != current_line ? 1 : 0;
        }
    }
    return count;
}

TEST(CodeEditor, AVeryLongLineIsDrawnAndHitWhereverItIsScrolledTo) {
    // One line of 200 KB, far past what one layout takes: blank but for its last 10 KB.
    std::string line(190'000, ' ');
    while (line.size() < 200'000) {
        line += "abcdefghij";
    }
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        Shown shown("text", line, wrap);
        CodeEditor& editor = shown.editor;
        press(editor, Qt::Key_End);
        EXPECT_EQ(editor.selection().caret, line.size());
        EXPECT_GT(text_pixels(editor), 100);  // the line's end is drawn, with the caret beside it
        EXPECT_EQ(editor.caret_position(), (CaretPosition{0, line.size()}));

        // A click lands on the bytes drawn under it, near the end (with soft wrap, the part of
        // the line around the caret is drawn).
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(editor.viewport()->width() / 2, 10));
        EXPECT_GT(editor.selection().caret, line.size() - (wrap ? 10'000 : 200));
        EXPECT_LT(editor.selection().caret, line.size());
        type(editor, "Z");
        EXPECT_EQ(editor.text().find('Z'), editor.selection().caret - 1);
        EXPECT_GT(text_pixels(editor), 100);
    }
}

}  // namespace
}  // namespace kelto
