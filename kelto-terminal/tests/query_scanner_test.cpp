#include "kelto-terminal/query_scanner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelto {
namespace {

using Q = TerminalQuery;

std::vector<Q> queries_in(const std::vector<std::string>& reads) {
    QueryScanner scanner;
    std::vector<Q> found;
    for (const auto& bytes : reads)
        for (const ScanEvent& event : scanner.scan(bytes))
            if (event.kind == ScanEvent::Kind::Query) found.push_back(event.query);
    return found;
}

TEST(QueryScanner, AnswersOnlyTheQueriesWeReplyTo) {
    struct Case {
        std::string bytes;
        std::vector<Q> expected;
    };
    const std::vector<Case> cases{
        {"\x1b[c", {Q::DeviceAttributes}},
        {"\x1b[0c", {Q::DeviceAttributes}},
        {"\x1b[1;2c", {Q::DeviceAttributes}},
        {"\x1b[>c", {}},
        {"\x1b[=c", {}},
        {"\x1b[ c", {}},  // intermediate byte
        {"\x1b[5n", {Q::StatusReport}},
        {"\x1b[6n", {Q::CursorPosition}},
        {"\x1b[06n", {Q::CursorPosition}},
        {"\x1b[?6n", {}},
        {"\x1b[n", {}},
        {"\x1b[5;6n", {}},
        {"\x1b[6:1n", {}},
        {"\x1b[7n", {}},
        {"\x1b[65542n", {}},  // saturates, never wraps round to 6
        {"\x1b]0;title\x07\x1b[6n", {Q::CursorPosition}},
        {"\x1b]0;[6n\x07", {}},  // inside a window title
        {"\x1b[6\x18n", {}},     // cancelled
        {"text \x1b[6nmore\x1b[c", {Q::CursorPosition, Q::DeviceAttributes}},
        {"\x1b(B\x1b[6n", {Q::CursorPosition}},
        // Where a sequence starts and ends follows the emulator's parser.
        {"\x1b\xb6[6n", {Q::CursorPosition}},  // a high byte keeps the escape open
        {"\x1b\x7f[6n", {Q::CursorPosition}},  // and so does DEL
        {"\x1b(\x1b[6n", {Q::CursorPosition}},
        {"\x1b([6n", {Q::CursorPosition}},      // "[" opens a sequence even after an intermediate
        {"\x1b_[6n", {}},                      // ESC _ is a lone control, "[6n" plain text
        {"\x1b[1?6n", {}},                     // a marker after a parameter ends the sequence
        {"\x1b[\n6n", {Q::CursorPosition}},    // a control inside it is carried out
    };
    for (const Case& c : cases) EXPECT_EQ(queries_in({c.bytes}), c.expected) << testing::PrintToString(c.bytes);
}

TEST(QueryScanner, KeepsItsStateAcrossReads) {
    EXPECT_EQ(queries_in({"ab\x1b", "[", "6", "n"}), std::vector<Q>{Q::CursorPosition});
    EXPECT_EQ(queries_in({"\x1b[", "?6n\x1b[5", "n"}), std::vector<Q>{Q::StatusReport});
    EXPECT_EQ(queries_in({"\x1b]0;x\x1b", "\\\x1b[c"}), std::vector<Q>{Q::DeviceAttributes});

    QueryScanner scanner;
    EXPECT_TRUE(scanner.scan("xx\x1b[").empty());
    const auto& events = scanner.scan("6nyy");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].pos, 2u);  // the reply waits until the query's last byte has been fed
}

TEST(QueryScanner, KeepsSequencesWithTooManyParametersFromTheEmulator) {
    using K = ScanEvent::Kind;
    QueryScanner scanner;
    EXPECT_TRUE(scanner.scan("\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m").empty());  // 16 parameters pass
    const std::string many = "ab\x1b[" + std::string(15, ';') + ":";
    const auto& first = scanner.scan(many);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, K::DropFrom);
    EXPECT_EQ(first[0].pos, many.size() - 1);
    EXPECT_TRUE(scanner.dropping());
    const auto& second = scanner.scan(";;;mz");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].kind, K::DropUntil);
    EXPECT_EQ(second[0].pos, 4u);
    EXPECT_FALSE(scanner.dropping());
    // A new escape ends the dropped sequence and is kept.
    const auto& third = scanner.scan("\x1b[" + std::string(20, ';') + "\x1b[6n");
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(third[1].kind, K::DropUntil);
    EXPECT_EQ(third[1].pos, 22u);
    EXPECT_EQ(third[2].kind, K::Query);
}

TEST(QueryScanner, RepliesAsTheTerminalDoes) {
    EXPECT_EQ(query_reply(Q::DeviceAttributes, 0, 0), "\x1b[?1;2c");
    EXPECT_EQ(query_reply(Q::StatusReport, 0, 0), "\x1b[0n");
    EXPECT_EQ(query_reply(Q::CursorPosition, 2, 9), "\x1b[3;10R");
    EXPECT_EQ(query_reply(Q::CursorPosition, 0, 0), "\x1b[1;1R");
}

}  // namespace
}  // namespace kelto
