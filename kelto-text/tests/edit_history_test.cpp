/*
 * Checks which edits EditHistory puts into one group and how groups move between undo and redo.
 * The grouping cases replay a list of edits at given times, undo everything and compare the texts
 * of the groups. The last test follows two edits through undo, redo and a new edit.
 */
#include "kelto-text/edit_history.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

using namespace std::chrono_literals;

struct Action {
    EditStep step;
    EditKind kind;
    std::chrono::milliseconds at;
};

// Records the actions and returns the steps of each group, oldest first.
std::vector<std::vector<std::string>> groups_of(const std::vector<Action>& actions) {
    EditHistory history;
    // A default time point is the clock's epoch. Each action adds its own offset to it, so a pause
    // of two seconds costs no waiting.
    EditHistory::Clock::time_point start;
    for (const Action& action : actions) {
        history.record({action.step}, action.kind, {}, {}, start + action.at);
    }
    std::vector<std::vector<std::string>> groups;
    // Undo hands out the newest group first and null once none is left, which ends the loop.
    while (const EditGroup* group = history.undo()) {
        std::vector<std::string> texts;
        for (const EditStep& step : group->steps) {
            // The cases use steps with one side empty, so a sign and one text describe each.
            // Joined edits are expected as a single merged step, "+ab " and not "+a", "+b", "+ ".
            texts.push_back(step.inserted.empty() ? "-" + step.removed : "+" + step.inserted);
        }
        // Inserting at the front turns newest first into oldest first.
        groups.insert(groups.begin(), texts);
    }
    return groups;
}

TEST(EditHistory, GroupsTypingAndDeletingLikeAProgrammerExpects) {
    using Groups = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        std::vector<Action> actions;
        Groups expected;
    };
    // The "c" after the blank begins a new word and so a new group. Backspaces at 4, 3 and 2
    // remove d, c and b, and the text must be put together in front, as "bcd"; forward deletes
    // stay at offset 2 and add behind, as "xy".
    const std::vector<Case> cases = {
        {"a word and its blank",
         {{{0, "", "a"}, EditKind::Typing, 0ms}, {{1, "", "b"}, EditKind::Typing, 10ms}, {{2, "", " "}, EditKind::Typing, 20ms},
          {{3, "", "c"}, EditKind::Typing, 30ms}},
         Groups{{"+ab "}, {"+c"}}},
        {"a pause splits", {{{0, "", "a"}, EditKind::Typing, 0ms}, {{1, "", "b"}, EditKind::Typing, 2000ms}},
         Groups{{"+a"}, {"+b"}}},
        {"typing elsewhere splits", {{{0, "", "a"}, EditKind::Typing, 0ms}, {{5, "", "b"}, EditKind::Typing, 10ms}},
         Groups{{"+a"}, {"+b"}}},
        {"backspaces join backwards",
         {{{4, "d", ""}, EditKind::Deleting, 0ms}, {{3, "c", ""}, EditKind::Deleting, 10ms}, {{2, "b", ""}, EditKind::Deleting, 20ms}},
         Groups{{"-bcd"}}},
        {"forward deletes join", {{{2, "x", ""}, EditKind::Deleting, 0ms}, {{2, "y", ""}, EditKind::Deleting, 10ms}},
         Groups{{"-xy"}}},
        {"typing then deleting splits", {{{0, "", "a"}, EditKind::Typing, 0ms}, {{0, "a", ""}, EditKind::Deleting, 10ms}},
         Groups{{"+a"}, {"-a"}}},
        {"other edits stand alone", {{{0, "", "a"}, EditKind::Other, 0ms}, {{1, "", "b"}, EditKind::Other, 10ms}},
         Groups{{"+a"}, {"+b"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(groups_of(c.actions), c.expected) << c.name;
    }
}

TEST(EditHistory, UndoMovesToRedoAndANewEditClearsRedo) {
    EditHistory history;
    history.record({{0, "", "a"}}, EditKind::Other, {0, 0}, {1, 1});
    history.record({{1, "", "b"}}, EditKind::Other, {1, 1}, {2, 2});
    ASSERT_NE(history.undo(), nullptr);
    const EditGroup* redone = history.redo();
    ASSERT_NE(redone, nullptr);
    // The caret at 2 shows that the second edit came back, the one undone last.
    EXPECT_EQ(redone->after, (TextSelection{2, 2}));
    // Fills the redo stack again; without this the final check would pass even if recording
    // cleared nothing.
    history.undo();
    history.record({{1, "", "c"}}, EditKind::Other, {1, 1}, {2, 2});
    EXPECT_EQ(history.redo(), nullptr);
}

}  // namespace
}  // namespace kelto
