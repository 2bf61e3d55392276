/*
 * Implements the view's services with Qt's file dialogs and timers, turning a cancelled dialog,
 * which Qt reports as an empty string, into an empty optional.
 */
#include "kelto-ui/view_services.hpp"

#include "kelto-platform/paths.hpp"

#include <QFileDialog>
#include <QTimer>

namespace kelto {

ViewServices desktop_services() {
    ViewServices services;
    services.pick_folder = [](QWidget* parent, const QString& title) -> std::optional<std::filesystem::path> {
        const QString dir = QFileDialog::getExistingDirectory(parent, title);
        if (dir.isEmpty()) return std::nullopt;
        return path_from_utf8(dir.toStdString());
    };
    services.pick_file = [](QWidget* parent, const QString& title,
                            const FileFilter& filter) -> std::optional<std::filesystem::path> {
        QStringList patterns;
        // Builds the form Qt expects for a filter: a name with the extensions rs and toml becomes
        // "name (*.rs *.toml)".
        for (const auto& ext : filter.extensions) patterns << QStringLiteral("*.") + ext;
        const QString file =
            QFileDialog::getOpenFileName(parent, title, {}, filter.name + " (" + patterns.join(' ') + ")");
        if (file.isEmpty()) return std::nullopt;
        return path_from_utf8(file.toStdString());
    };
    services.run_later = [](std::chrono::milliseconds delay, QObject* context, std::function<void()> callback) {
        // The context ties the timer to an object's life: if that object is destroyed first, the
        // callback is never run.
        QTimer::singleShot(delay, context, std::move(callback));
    };
    return services;
}

}  // namespace kelto
