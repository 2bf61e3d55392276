#pragma once
// One change list of the source-control panel (staged or not), painted so that thousands of
// entries cost nothing until they scroll into view. Each row shows the kind letter, the file name
// and its folder, and small icon buttons (open, discard in the unstaged list, stage or unstage).
// The rows share one id keyed by their position ("unstaged-file" / "staged-file"), the buttons
// theirs ("unstaged-open", "discard-btn", "stage-btn", ...); a press on a button never reaches
// its row. The list is as tall as its rows: the panel's scroll area scrolls it.

#include "kelto-git/status.hpp"
#include "kelto-kit/virtual_list.hpp"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelto {

struct ChangeRowState {
    std::string path;  // repository-relative, as the status list holds it
    ChangeKind kind = ChangeKind::Modified;
    QString name;
    QString folder;

    bool operator==(const ChangeRowState&) const = default;
};

enum class ChangeButton { Open, Discard, Stage };

class ChangeList : public VirtualList {
public:
    struct Listeners {
        std::function<void(int row)> row;
        std::function<void(int row, ChangeButton button)> button;
    };
    ChangeList(bool staged, Listeners listeners, QWidget* parent = nullptr);

    void set_entries(std::vector<ChangeRowState> entries);
    const std::vector<ChangeRowState>& entries() const { return entries_; }
    bool staged() const { return staged_; }

    // The buttons of this list, left to right.
    std::vector<ChangeButton> buttons() const;
    // "stage-btn", "unstaged-open", ...: the id every row's button of that kind answers to.
    QString button_id(ChangeButton button) const;
    // Where a row's button sits, in the viewport's coordinates; empty when the list has no such button.
    QRect button_rect(int row, ChangeButton button) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Hit {
        int row = -1;
        std::optional<ChangeButton> button;
        bool operator==(const Hit&) const = default;
    };
    Hit hit_at(QPoint pos) const;
    void paint_entry(QPainter& painter, int row, const QRect& rect) const;

    bool staged_;
    Listeners listeners_;
    std::vector<ChangeRowState> entries_;
    Hit hovered_button_;
    Hit pressed_button_;
};

// The kind letter's colour.
QColor change_kind_color(ChangeKind kind);

}  // namespace kelto
