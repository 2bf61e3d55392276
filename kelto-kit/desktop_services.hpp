#pragma once
// Clipboard text and the native folder and file pickers, behind an interface that tests replace.

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

class QWidget;

namespace kelto {

// One named extension filter: {"Workspace files", {"code-workspace", "sublime-project"}}.
struct FileFilter {
    QString name;
    std::vector<QString> extensions;  // without the dot
};

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    virtual void set_clipboard_text(const QString& text) = 0;
    // Nothing when the clipboard holds no text.
    virtual std::optional<QString> clipboard_text() const = 0;

    // Modal pickers; nothing when the user cancels.
    virtual std::optional<std::filesystem::path> pick_folder(const QString& title) = 0;
    virtual std::optional<std::filesystem::path> pick_file(const QString& title, const FileFilter& filter) = 0;
};

// The system clipboard and the platform's native dialogs, modal over parent_window.
class SystemDesktopServices : public DesktopServices {
public:
    explicit SystemDesktopServices(QWidget* parent_window = nullptr) : parent_(parent_window) {}

    void set_clipboard_text(const QString& text) override;
    std::optional<QString> clipboard_text() const override;
    std::optional<std::filesystem::path> pick_folder(const QString& title) override;
    std::optional<std::filesystem::path> pick_file(const QString& title, const FileFilter& filter) override;

private:
    QWidget* parent_;
};

// For tests: a clipboard in memory and pickers that answer what the test queued.
class FakeDesktopServices : public DesktopServices {
public:
    void set_clipboard_text(const QString& text) override { clipboard = text; }
    std::optional<QString> clipboard_text() const override { return clipboard; }
    std::optional<std::filesystem::path> pick_folder(const QString& title) override {
        last_title = title;
        return next_pick;
    }
    std::optional<std::filesystem::path> pick_file(const QString& title, const FileFilter& filter) override {
        last_title = title;
        last_filter = filter;
        return next_pick;
    }

    std::optional<QString> clipboard;
    std::optional<std::filesystem::path> next_pick;  // what the next picker returns
    QString last_title;
    std::optional<FileFilter> last_filter;
};

// The dialog filter text for one named filter: "Workspace files (*.code-workspace *.sublime-project)".
QString file_dialog_filter(const FileFilter& filter);

// Paths to and from Qt text, without loss on either platform.
std::filesystem::path path_from_qstring(const QString& text);
QString qstring_from_path(const std::filesystem::path& path);

}  // namespace kelto
