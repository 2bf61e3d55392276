#pragma once
// The overlay card "OPEN TERMINAL IN FOLDER / REPO": one row per workspace folder and a button
// that browses for any folder.

#include "kelto-config/workspace.hpp"
#include "kelto-kit/surface.hpp"

#include <filesystem>
#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kelto {

class TerminalPickerCard : public Surface {
public:
    struct Listeners {
        std::function<void(const std::filesystem::path& folder)> row_clicked;
        std::function<void()> browse;
        std::function<void()> cancel;
    };

    TerminalPickerCard(Listeners listeners, QWidget* parent);

    // Rebuilds the rows when the folders changed since the last call.
    void show_folders(std::vector<WorkspaceFolder> folders);

private:
    Listeners listeners_;
    QLabel* count_;
    QWidget* list_;
    QVBoxLayout* rows_;
    QWidget* empty_text_;
    std::vector<WorkspaceFolder> shown_;
    bool shown_once_ = false;
};

}  // namespace kelto
