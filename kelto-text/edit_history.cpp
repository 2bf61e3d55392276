/*
 * Keeps undo and redo stacks of edit groups and merges quick successive typing or deleting into
 * one group. record() asks joins() whether a step extends the newest group; undo() and redo() only
 * move a group between the stacks and hand it back, leaving the text change to the caller. Both
 * also close the open group, so the next edit starts a new one.
 */
#include "kelto-text/edit_history.hpp"

namespace kelto {

namespace {

constexpr auto kGroupPause = std::chrono::milliseconds(1000);

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

bool EditHistory::joins(const EditStep& step, EditKind kind, Clock::time_point now) const {
    if (!open_ || undo_.empty() || kind == EditKind::Other || kind != open_kind_ || now - last_edit_ > kGroupPause) {
        return false;
    }
    const EditStep& last = undo_.back().steps.back();
    if (kind == EditKind::Typing) {
        // A new word after blanks starts a new group; a line break always does.
        bool contiguous = step.removed.empty() && step.offset == last.offset + last.inserted.size();
        bool new_word = !step.inserted.empty() && !is_blank(step.inserted.front()) && !last.inserted.empty() &&
                        is_blank(last.inserted.back());
        return contiguous && !new_word && step.inserted.find('\n') == std::string::npos;
    }
    // Backspacing c and then b from "abc" gives offsets 2 and 1: 1 + 1 == 2, so backward. Forward
    // delete keeps the same offset.
    bool backward = step.offset + step.removed.size() == last.offset;
    bool forward = step.offset == last.offset;
    return step.inserted.empty() && (backward || forward);
}

void EditHistory::record(std::vector<EditStep> steps, EditKind kind, TextSelection before, TextSelection after,
                         Clock::time_point now) {
    if (steps.empty()) {
        return;
    }
    redo_.clear();
    if (steps.size() == 1 && joins(steps.front(), kind, now)) {
        EditStep& last = undo_.back().steps.back();
        const EditStep& step = steps.front();
        if (kind == EditKind::Typing) {
            last.inserted += step.inserted;
        } else if (step.offset + step.removed.size() == last.offset) {
            last.removed.insert(0, step.removed);
            last.offset = step.offset;
        } else {
            last.removed += step.removed;
        }
        // Only the end selection moves; before stays that of the group's first step.
        undo_.back().after = after;
    } else {
        undo_.push_back({std::move(steps), before, after});
    }
    open_ = kind != EditKind::Other;
    open_kind_ = kind;
    last_edit_ = now;
}

const EditGroup* EditHistory::undo() {
    open_ = false;
    if (undo_.empty()) {
        return nullptr;
    }
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    // Points into redo_, so it holds only until the history next changes.
    return &redo_.back();
}

const EditGroup* EditHistory::redo() {
    open_ = false;
    if (redo_.empty()) {
        return nullptr;
    }
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return &undo_.back();
}

}  // namespace kelto
