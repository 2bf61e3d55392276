#pragma once
// What the main view asks of the desktop and of time, gathered so tests can answer instead of a
// person (the modal pickers) and of a clock (the status clear timer).

#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace kelto {

struct FileFilter {
    QString name;
    QStringList extensions;  // without the dot
};

struct ViewServices {
    // Modal native folder picker; nothing when cancelled.
    std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& title)> pick_folder;
    // Modal native file picker with one filter; nothing when cancelled.
    std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& title, const FileFilter& filter)>
        pick_file;
    // Runs `callback` once after `delay` on the UI thread, unless `context` is gone by then.
    std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> callback)> run_later;
};

// The desktop's pickers and Qt's timer.
ViewServices desktop_services();

}  // namespace kelto
