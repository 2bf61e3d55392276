/*
 * Feeds raw terminal bytes to an emulator, without a child process, and compares what comes back:
 * reply bytes, styled spans, plain visible text and scrollback counts. Screen joins an emulator to
 * a string that collects its replies, while span and cursor_span build the rows a snapshot should
 * hold. Within a test the order of feeds, scrolls and resizes matters, because they act on the
 * same emulator. The closing test stands apart and checks that Guarded refuses access once a
 * callback has thrown.
 */
#include "kelto-terminal/emulator.hpp"
#include "kelto-terminal/guarded.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kelto {
namespace {

using C = TerminalColor;

struct Screen {
    // The callback captures this, so a Screen has to stay where it was built; in a copied or moved
    // one, replies would still go to the old object.
    explicit Screen(std::uint16_t rows = 4, std::uint16_t cols = 20, std::size_t scrollback = 2000)
        : emulator(rows, cols, scrollback, [this](std::string_view reply) { replies += reply; }) {}
    // Declared before the emulator so that it is built first and destroyed last, since the
    // emulator's callback appends to it.
    std::string replies;
    TerminalEmulator emulator;
};

TerminalSpan span(std::string text, C fg = C::default_color(), C bg = C::default_color()) {
    TerminalSpan s;
    s.text = std::move(text);
    s.fg = fg;
    s.bg = bg;
    return s;
}

// The blank under the cursor survives trimming, so an empty row that holds the cursor is one blank
// cursor span and not an empty vector.
TerminalSpan cursor_span() {
    TerminalSpan s = span(" ");
    s.is_cursor = true;
    return s;
}

TEST(Emulator, RepliesToQueriesWithTheCursorOfTheActiveScreen) {
    Screen s(5, 20);
    s.emulator.feed("\x1b[3;10H\x1b[6n");
    EXPECT_EQ(s.replies, "\x1b[3;10R");
    s.replies.clear();
    // Origin mode and a scroll region do not move the origin of the report.
    s.emulator.feed("\x1b[2;4r\x1b[?6h\x1b[2;1H\x1b[6n\x1b[?6l\x1b[r");
    // The region starts at row 2, so with origin mode on, the move to row 2 lands on screen row 3,
    // and the report gives that screen row.
    EXPECT_EQ(s.replies, "\x1b[3;1R");
    s.replies.clear();
    s.emulator.feed("\x1b[?1049h\x1b[5;7H\x1b[6n");
    EXPECT_EQ(s.replies, "\x1b[5;7R");
    s.replies.clear();
    // Queries the emulator library would answer in its own way get no answer at all.
    s.emulator.feed("\x1b[>c\x1b[?6n\x1b[5;6n\x1b[7n\x1b[n\x1b[?25$p\x1bP$qm\x1b\\");
    EXPECT_EQ(s.replies, "");
    // A parameter that is left out means the same as 0, hence two equal attribute replies, then
    // the status reply, in the order asked.
    s.emulator.feed("\x1b[c\x1b[0c\x1b[5n");
    EXPECT_EQ(s.replies, "\x1b[?1;2c\x1b[?1;2c\x1b[0n");
}

TEST(Emulator, SnapshotSpansAndColours) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<TerminalSpan> row0;
    };
    TerminalSpan bold = span("b");
    bold.bold = true;
    TerminalSpan underlined_blank = span("  ");
    underlined_blank.underline = true;
    // Codes 31 and 92 select indexes 1 and 10, as the bright codes from 90 map to indexes from 8.
    // In the 256-colour case "y" keeps foreground 196, because the second sequence sets just the
    // background.
    const std::vector<Case> cases{
        {"plain text, blanks trimmed", "ab\r\n", {span("ab")}},
        {"16 colours", "\x1b[31mr\x1b[0md\x1b[92mg\r\n", {span("r", C::indexed(1)), span("d"), span("g", C::indexed(10))}},
        {"256 colours", "\x1b[38;5;196mx\x1b[48;5;21my\x1b[0m\r\n", {span("x", C::indexed(196)), span("y", C::indexed(196), C::indexed(21))}},
        {"true colour", "\x1b[38;2;1;2;3mt\x1b[0m\r\n", {span("t", C::rgb(1, 2, 3))}},
        {"bold", "a\x1b[1mb\x1b[0m\r\n", {span("a"), bold}},
        // Inverse swaps the colours as shown, defaults included.
        {"inverse on default colours", "\x1b[7mi\x1b[0m\r\n", {span("i", C::rgb(0x0b, 0x0e, 0x14), C::rgb(0xe6, 0xed, 0xf3))}},
        {"inverse on a colour", "\x1b[7;31mi\x1b[0m\r\n", {span("i", C::rgb(0x0b, 0x0e, 0x14), C::indexed(1))}},
        {"inverse blanks stay", "a\x1b[7m \x1b[0m\r\n", {span("a"), span(" ", C::rgb(0x0b, 0x0e, 0x14), C::rgb(0xe6, 0xed, 0xf3))}},
        {"coloured blanks stay", "a\x1b[41m  \x1b[0m\r\n", {span("a"), span("  ", C::default_color(), C::indexed(1))}},
        {"underlined blanks stay", "a\x1b[4m  \x1b[0m\r\n", {span("a"), underlined_blank}},
        {"wide character", "\xe4\xb8\xad|\r\n", {span("\xe4\xb8\xad|")}},
        {"combining mark", "e\xcc\x81x\r\n", {span("e\xcc\x81x")}},
    };
    for (const Case& c : cases) {
        Screen s;
        s.emulator.feed(c.bytes);
        const TerminalSnapshot snap = s.emulator.snapshot(false);
        ASSERT_EQ(snap.rows.size(), 4u) << c.name;
        EXPECT_EQ(snap.rows[0], c.row0) << c.name;
        // The bytes of each case end in a line break, which parks the cursor on row 1; on row 0 it
        // would add a span of its own to the expected ones.
        EXPECT_EQ(snap.rows[1], std::vector<TerminalSpan>{cursor_span()}) << c.name;
    }
}

TEST(Emulator, CursorSpanSplitsWordsAndHidesWhenItShould) {
    Screen s;
    EXPECT_EQ(s.emulator.snapshot(false).rows[0], std::vector<TerminalSpan>{cursor_span()});  // nothing printed yet
    // Positions count from 1, so column 3 is the first "l", and the cursor cell splits the word
    // into "he", "l" and "lo".
    s.emulator.feed("hello\x1b[1;3H");
    TerminalSpan on_l = span("l");
    on_l.is_cursor = true;
    EXPECT_EQ(s.emulator.snapshot(false).rows[0], (std::vector<TerminalSpan>{span("he"), on_l, span("lo")}));
    EXPECT_EQ(s.emulator.snapshot(true).rows[0], std::vector<TerminalSpan>{span("hello")});  // exited
    s.emulator.feed("\x1b[?25l");
    EXPECT_EQ(s.emulator.snapshot(false).rows[0], std::vector<TerminalSpan>{span("hello")});
    // The cursor on the right half of a wide character draws no cursor span.
    Screen wide;
    // The wide character fills columns 1 and 2, and the move puts the cursor on column 2, its
    // second half.
    wide.emulator.feed("\xe4\xb8\xad\x1b[1;2H");
    EXPECT_EQ(wide.emulator.snapshot(false).rows[0], std::vector<TerminalSpan>{span("\xe4\xb8\xad")});
}

// Both ends are included. The final line break leaves the cursor on an empty row below the last
// number, and that row counts in the scrollback sums of the tests.
std::string numbered_lines(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += std::to_string(i) + "\r\n";
    return out;
}

TEST(Emulator, ScrollbackOffsetsAndVisibleText) {
    Screen s(4, 20);
    s.emulator.feed(numbered_lines(1, 30));
    // 30 numbers and the empty cursor row make 31 rows; 4 fit on the screen, so 27 have scrolled
    // off.
    EXPECT_EQ(s.emulator.scrollback_len(), 27u);
    EXPECT_EQ(s.emulator.visible_text(), "28\n29\n30");
    s.emulator.scroll_by(3);
    EXPECT_EQ(s.emulator.scrollback_offset(), 3u);
    EXPECT_EQ(s.emulator.visible_text(), "25\n26\n27\n28");
    const TerminalSnapshot snap = s.emulator.snapshot(false);
    EXPECT_EQ(snap.scrollback, 3u);
    for (const auto& row : snap.rows)
        for (const auto& sp : row) EXPECT_FALSE(sp.is_cursor);
    // A reader who scrolled back keeps the same rows on view while output goes on.
    s.emulator.feed("31\r\n");
    // The new line pushes row 28 into the scrollback, so the offset has to grow from 3 to 4 to
    // keep the same rows in view.
    EXPECT_EQ(s.emulator.visible_text(), "25\n26\n27\n28");
    s.emulator.scroll_by(-5);
    EXPECT_EQ(s.emulator.scrollback_offset(), 0u);
    // Both directions clamp: -5 stopped at 0 above, and 50 stops at the 28 rows there are.
    s.emulator.scroll_by(50);
    EXPECT_EQ(s.emulator.scrollback_offset(), 28u);
    EXPECT_EQ(s.emulator.visible_text(), "1\n2\n3\n4");
    s.emulator.scroll_to_bottom();
    EXPECT_EQ(s.emulator.visible_text(), "29\n30\n31");
}

TEST(Emulator, CopyJoinsRowsThatWrappedAndNoOthers) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    const std::string twenty = thirty.substr(0, 20);
    struct Case {
        const char* name;
        std::vector<std::string> feeds;  // fed one after another
        std::string copy;
    };
    // Rows join when text ran over the edge, not when a row is just full. Moving the cursor after
    // a full row cancels the pending wrap, and erasing from column 15 leaves 14 letters and undoes
    // the join. When a wide character does not fit in the last column, the blank left there is
    // copied as a space.
    const Case cases[] = {
        {"30 characters on 20 columns", {thirty + "\r\n$"}, thirty + "\n$"},
        {"the wrap falls between two feeds", {twenty, thirty.substr(20) + "\r\n$"}, thirty + "\n$"},
        {"a colour change at the wrap", {twenty + "\x1b[31m" + thirty.substr(20)}, thirty},
        {"a row that is merely full", {twenty + "\r\n" + "next"}, twenty + "\nnext"},
        {"a full row, then the cursor moved back to the next row", {twenty + "\x1b[2;1Hnext"}, twenty + "\nnext"},
        {"three rows of one line", {std::string(50, 'x') + "\r\nend"}, std::string(50, 'x') + "\nend"},
        {"wrapped, then the row's end erased", {thirty + "\x1b[1;15H\x1b[K"}, "abcdefghijklmn\nuvwxyz0123"},
        {"a wide character that does not fit", {std::string(19, 'y') + "\xe4\xb8\xad" + "z"}, std::string(19, 'y') + " \xe4\xb8\xad" "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(4, 20);
        for (const auto& feed : c.feeds) s.emulator.feed(feed);
        EXPECT_EQ(s.emulator.visible_text(), c.copy);
    }
}

TEST(Emulator, WrapsScrollWithTheirRowsAndStayInTheScrollback) {
    Screen s(4, 20);
    const std::string line(30, 'w');
    s.emulator.feed(line + "\r\n1\r\n2\r\n3\r\n4\r\n" + line);  // the last line wraps as the screen scrolls
    EXPECT_EQ(s.emulator.visible_text(), "3\n4\n" + line);
    // The alternate screen keeps its own: leaving it shows the main screen's wraps again.
    s.emulator.feed("\x1b[?1049h\x1b[H" + std::string(20, 'a') + "\r\nb");
    EXPECT_EQ(s.emulator.visible_text(), std::string(20, 'a') + "\nb");
    s.emulator.feed("\x1b[?1049l");
    EXPECT_EQ(s.emulator.visible_text(), "3\n4\n" + line);
    // The fed text takes 8 rows, two for either long line, so 4 are in the scrollback and
    // scrolling by 4 reaches the top.
    s.emulator.scroll_by(4);  // the first line, scrolled off while it was fed
    EXPECT_EQ(s.emulator.visible_text(), line + "\n1\n2");
    s.emulator.scroll_to_bottom();
    s.emulator.feed("\r\n5\r\n6\r\n7");  // the second line, scrolled off after it was fed
    // The live screen now starts with the second half of the long line; one row back adds the
    // first half, which must still be marked as wrapped for the two to join.
    s.emulator.scroll_by(1);
    EXPECT_EQ(s.emulator.visible_text(), line + "\n5\n6");
}

TEST(Emulator, ScrollbackKeepsTwoThousandRowsAndStylesOfOldRows) {
    Screen s(4, 20);
    s.emulator.feed("\x1b[31mred\x1b[0m\r\n" + numbered_lines(1, 2500));
    // The red row, 2500 numbers and the cursor row make 2502, of which 2498 leave the screen. The
    // limit of 2000 drops the oldest 498, "red" and 1 to 497, so 498 is the first one kept.
    EXPECT_EQ(s.emulator.scrollback_len(), 2000u);
    s.emulator.scroll_by(1'000'000);
    EXPECT_EQ(s.emulator.scrollback_offset(), 2000u);
    EXPECT_EQ(s.emulator.visible_text(), "498\n499\n500\n501");

    Screen colours(4, 20);
    colours.emulator.feed("\x1b[31mred\x1b[0m \x1b[4mu\x1b[0m\r\n" + numbered_lines(1, 3));
    colours.emulator.scroll_by(1);
    TerminalSpan underlined = span("u");
    underlined.underline = true;
    EXPECT_EQ(colours.emulator.snapshot(false).rows[0], (std::vector<TerminalSpan>{span("red", C::indexed(1)), span(" "), underlined}));
}

TEST(Emulator, TakesAFeedOfAnyLength) {
    Screen s(4, 250);  // libvterm alone would overflow the stack on a feed this long
    // 4 MiB at 250 columns wraps into 16778 rows, far more than the scrollback holds, so the check
    // looks at the tail.
    s.emulator.feed(std::string(4 << 20, 'x') + "\r\nend");
    EXPECT_EQ(s.emulator.visible_text().substr(s.emulator.visible_text().size() - 3), "end");
}

TEST(Emulator, SurvivesSequencesWithTooManyParameters) {
    // libvterm alone writes past its parameter array on these and crashes.
    Screen s(4, 40);
    std::string sixteen;
    // Fifteen zeros here and the 31 added in the feed below make exactly 16 parameters; the zeros
    // reset the style and the last one sets red.
    for (int i = 0; i < 15; ++i) sixteen += "0;";
    s.emulator.feed("a\x1b[" + std::string(40, ';') + "mb\x1b[1:" + std::string(30, ':'));  // cut in the middle
    // Starts inside the sequence that the previous feed left open, so the decision to drop it has
    // to carry over from one feed to the next. The plain letters in between must all survive.
    s.emulator.feed(std::string(30, ':') + "mc\x1b\xb6[" + std::string(40, ';') + "md\x1b[" + sixteen + "31me");
    const TerminalSnapshot snap = s.emulator.snapshot(false);
    EXPECT_EQ(s.emulator.visible_text(), "abcde");
    ASSERT_GE(snap.rows[0].size(), 2u);
    // The last span is the cursor, so "e" is the one before it.
    EXPECT_EQ(snap.rows[0][snap.rows[0].size() - 2], span("e", C::indexed(1)));  // 16 parameters still reach it
}

TEST(Emulator, VisibleTextTrimsLineEndsOnly) {
    Screen s(5, 20);
    s.emulator.feed("  indented  \r\n\r\nlast\t \r\n");
    // The empty row in the middle stays, while the empty rows after the last text add no line
    // breaks.
    EXPECT_EQ(s.emulator.visible_text(), "  indented\n\nlast");
}

TEST(Emulator, AlternateScreenHasNoScrollback) {
    Screen s(4, 20);
    s.emulator.feed(numbered_lines(1, 10) + "\x1b[?1049h" + numbered_lines(100, 110));
    // 10 numbers and the cursor row make 11 rows on the main screen, less the 4 visible ones.
    EXPECT_EQ(s.emulator.scrollback_len(), 7u);  // the alternate screen pushed nothing
    s.emulator.scroll_by(3);
    EXPECT_EQ(s.emulator.scrollback_offset(), 0u);
    EXPECT_EQ(s.emulator.snapshot(false).scrollback, 0u);
    s.emulator.feed("\x1b[?1049l");
    EXPECT_EQ(s.emulator.visible_text(), "8\n9\n10");
}

TEST(Emulator, GrowingTheScreenBringsRowsBackFromTheScrollback) {
    Screen s(4, 20);
    s.emulator.feed("\x1b[32mgreen\x1b[0m\r\n" + numbered_lines(1, 5));
    EXPECT_EQ(s.emulator.scrollback_len(), 3u);
    // Of 7 rows, 3 were in the scrollback; 8 screen rows have room for them all, so it empties.
    // Shrinking to 4 below pushes the top ones out again and keeps those next to the cursor.
    s.emulator.resize(8, 30);
    EXPECT_EQ(s.emulator.scrollback_len(), 0u);
    EXPECT_EQ(s.emulator.visible_text(), "green\n1\n2\n3\n4\n5");
    EXPECT_EQ(s.emulator.snapshot(false).rows[0], std::vector<TerminalSpan>{span("green", C::indexed(2))});
    s.emulator.resize(4, 30);
    EXPECT_EQ(s.emulator.visible_text(), "3\n4\n5");
}

TEST(Emulator, AWideCharacterCutByANarrowerScreenComesBackAsABlank) {
    Screen s(4, 20);
    s.emulator.feed(std::string(19, 'x') + "\xe4\xb8\xad\r\n" + numbered_lines(1, 5));  // the wide character wraps to column 0
    s.emulator.feed("\x1b[H" + std::string(18, 'y') + "\xe4\xb8\xad\r\n" + numbered_lines(6, 9));  // columns 18 and 19
    // Column 19 goes away and with it the right half of the wide character, whose left half sits
    // in column 18.
    s.emulator.resize(4, 19);
    s.emulator.resize(20, 19);  // rows come back from the scrollback into 19 columns
    EXPECT_NE(s.emulator.visible_text().find(std::string(18, 'y')), std::string::npos);
}

TEST(Emulator, AShrinkingScreenDropsAScrollRegionItCutsOff) {
    Screen s(30, 40);
    s.emulator.feed("\x1b[20;30r\x1b[5;7Hx");
    s.emulator.resize(10, 40);  // libvterm alone then scrolls a negative height and crashes
    // More line feeds than the screen has rows, so scrolling really runs after the resize.
    s.emulator.feed(std::string(40, '\n') + "end");
    EXPECT_EQ(s.emulator.visible_text().substr(s.emulator.visible_text().size() - 3), "end");
}

TEST(Emulator, TextCutInsideAUtf8SequenceStaysReadable) {
    Screen s(4, 20);
    s.emulator.feed("\xe4");
    s.emulator.feed("\x1b[31m");
    s.emulator.feed("a");  // libvterm alone writes past a stack array here
    s.emulator.feed("\xe4\xb8");
    s.emulator.feed("\xad");
    // The lone lead byte becomes one U+FFFD, as an escape sequence cannot continue a character,
    // whereas the character split between two feeds with nothing in between is put together again.
    EXPECT_EQ(s.emulator.visible_text(), "\xef\xbf\xbd" "a\xe4\xb8\xad");
}

TEST(Guarded, AFailedHolderBreaksTheLockForGood) {
    Guarded<int> value(1);
    EXPECT_TRUE(value.with([](int& v) { v = 2; }));
    // The exception does not leave with(); the caller learns of it from the false result, and
    // later calls return false without running their callback.
    EXPECT_FALSE(value.with([](int&) { throw std::runtime_error("boom"); }));
    bool ran = false;
    EXPECT_FALSE(value.with([&](int&) { ran = true; }));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kelto
