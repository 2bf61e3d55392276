#pragma once
// The tab strip: one entry per open tab, in order, showing the tab's kind, its title, the unsaved
// dot and a close button. Entries that do not fit are cut off at the strip's edges, and the row
// shifts sideways as little as needed to keep the active entry in view.

#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/surface.hpp"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace kelto {

class Button;
class IconView;

enum class TabKind { Editor, FileDiff, CommitDiff };

// What one entry shows in this frame.
struct TabEntryState {
    TabKind kind = TabKind::Editor;
    QString title;
    bool active = false;
    bool dirty = false;
    friend bool operator==(const TabEntryState&, const TabEntryState&) = default;
};

class TabEntry : public ClickableRow {
public:
    TabEntry(int index, QWidget* parent);

    void show_state(const TabEntryState& state);
    Button* close_button() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<TabEntryState> state_;
    IconView* icon_;
    QLabel* title_;
    QWidget* dot_;
    Button* close_;
};

class TabStrip : public Surface {
public:
    struct Listeners {
        std::function<void(int index)> clicked;
        std::function<void(int index)> close_clicked;
    };
    TabStrip(Listeners listeners, QWidget* parent);

    // One entry per state, in order; entries are kept and updated from frame to frame.
    void show_entries(const std::vector<TabEntryState>& states);
    int entry_count() const { return static_cast<int>(entries_.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void keep_active_in_view();

    Listeners listeners_;
    QWidget* row_;
    std::vector<TabEntry*> entries_;
};

}  // namespace kelto
