#pragma once
// The central pane below the tab strip: the active tab's editor, or a diff tab's header above its
// diff view, or the welcome screen when no tab is active. The editors and diff views belong to
// the tabs; the area only shows the one of the active tab.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QStackedWidget;

namespace kelto {

class Button;
class ElidedLabel;
class Surface;
class WelcomeScreen;

struct FileDiffHeaderState {
    std::uint64_t tab_id = 0;  // what the hunk buttons act on, whatever the tab's place by then
    QString path;
    bool staged = false;
    std::vector<QString> hunk_labels;  // at most kMaxHunkButtons
    bool unified = true;
};

struct CommitDiffHeaderState {
    std::string short_sha;
    QString subject;
    QString author;
    bool unified = true;
};

class EditorArea : public QWidget {
public:
    static constexpr std::size_t kMaxHunkButtons = 6;

    struct Listeners {
        std::function<void()> open_folder;
        std::function<void()> open_workspace;
        std::function<void()> toggle_diff_mode;
        std::function<void(std::uint64_t tab_id, std::size_t hunk)> hunk_action;
        std::function<void(const std::string& hash)> copy_hash;
    };
    EditorArea(Listeners listeners, QWidget* parent);

    // Takes in a tab's editor or diff view and shows it at once, so it can take the focus.
    void host(QWidget& tab_widget);

    void show_welcome();
    void show_editor(QWidget& editor);
    void show_file_diff(QWidget& diff, const FileDiffHeaderState& state);
    void show_commit_diff(QWidget& diff, const CommitDiffHeaderState& state);

private:
    Surface* build_file_header();
    Surface* build_commit_header();
    void show_page(QWidget& page, QWidget* header);

    Listeners listeners_;
    QStackedWidget* stack_;
    WelcomeScreen* welcome_;

    Surface* file_header_;
    ElidedLabel* file_path_;
    QLabel* side_badge_;
    std::array<Button*, kMaxHunkButtons> hunk_buttons_{};
    Button* file_toggle_;
    FileDiffHeaderState file_state_;

    Surface* commit_header_;
    QLabel* hash_badge_;
    ElidedLabel* subject_;
    QLabel* author_;
    Button* commit_toggle_;
    CommitDiffHeaderState commit_state_;
};

}  // namespace kelto
