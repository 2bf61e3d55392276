#pragma once
// Undo and redo for the code editor, with typing and deleting grouped the way a programmer
// expects: a run of typed characters (a word and the blanks after it) or of deletions at one
// place undoes at once; a pause, a caret move or any other edit closes the group.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace kelto {

struct TextSelection {
    std::size_t anchor = 0;
    std::size_t caret = 0;
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

// One replacement: `removed` was at `offset` and `inserted` took its place.
struct EditStep {
    std::size_t offset = 0;
    std::string removed;
    std::string inserted;
};

struct EditGroup {
    std::vector<EditStep> steps;  // in the order they were made
    TextSelection before;
    TextSelection after;
};

enum class EditKind { Typing, Deleting, Other };

class EditHistory {
public:
    using Clock = std::chrono::steady_clock;

    // Records edits made together; a single Typing or Deleting step may join the open group.
    void record(std::vector<EditStep> steps, EditKind kind, TextSelection before, TextSelection after,
                Clock::time_point now = Clock::now());
    // The next edit starts a group of its own.
    void seal() { open_ = false; }

    // The group to revert (its steps backwards) or to make again; null when there is none. The
    // group moves to the other stack.
    const EditGroup* undo();
    const EditGroup* redo();

private:
    bool joins(const EditStep& step, EditKind kind, Clock::time_point now) const;

    std::vector<EditGroup> undo_;
    std::vector<EditGroup> redo_;
    bool open_ = false;
    EditKind open_kind_ = EditKind::Other;
    Clock::time_point last_edit_;
};

}  // namespace kelto
