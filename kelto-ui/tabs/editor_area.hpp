#pragma once
// The central pane below the tab strip: the active tab's editor, or a diff tab's header above its
// diff view, or the welcome screen when no tab is active. The editors and diff views belong to
// the tabs; the area only shows the one of the active tab. Each diff header is built the first time
// a diff of its kind is shown, and kept.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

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
    // The header in `slot`, built by `build` and put above the pages the first time.
    Surface* header(Surface*& slot, Surface* (EditorArea::*build)());
    void show_page(QWidget& page, QWidget* header);

    Listeners listeners_;
    QVBoxLayout* column_;
    QStackedWidget* stack_;
    WelcomeScreen* welcome_;

    Surface* file_header_ = nullptr;
    ElidedLabel* file_path_ = nullptr;
    QLabel* side_badge_ = nullptr;
    std::array<Button*, kMaxHunkButtons> hunk_buttons_{};
    Button* file_toggle_ = nullptr;
    FileDiffHeaderState file_state_;

    Surface* commit_header_ = nullptr;
    QLabel* hash_badge_ = nullptr;
    ElidedLabel* subject_ = nullptr;
    QLabel* author_ = nullptr;
    Button* commit_toggle_ = nullptr;
    CommitDiffHeaderState commit_state_;
};

}  // namespace kelto
