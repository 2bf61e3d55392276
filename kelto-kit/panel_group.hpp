#pragma once
// Resizable panel group: panels side by side (horizontal) or stacked (vertical) with draggable
// dividers. Each panel has an optional initial size and a minimum and maximum along the axis;
// hiding a panel keeps its size for when it shows again. Sizes live in memory only.

#include <QSplitter>

#include <optional>

namespace kelto {

struct PanelSpec {
    std::optional<int> initial;  // none: takes what the sized panels leave
    int minimum = 0;
    std::optional<int> maximum;  // none: no upper limit
};

class PanelGroup : public QSplitter {
public:
    PanelGroup(const QString& id, Qt::Orientation orientation, QWidget* parent = nullptr);

    // Appends a panel; returns its index.
    int add_panel(QWidget* panel, const PanelSpec& spec);
    void set_panel_visible(int index, bool visible);
    bool is_panel_visible(int index) const;
    // The panel's current extent along the axis (its kept size while hidden).
    int panel_size(int index) const;

protected:
    QSplitterHandle* createHandle() override;
    void showEvent(QShowEvent* event) override;

private:
    void apply_initial_sizes();

    struct Panel {
        QWidget* widget;
        PanelSpec spec;
        int kept_size = 0;  // last size while visible
    };
    std::vector<Panel> panels_;
    bool sized_ = false;
};

}  // namespace kelto
