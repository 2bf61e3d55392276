/*
 * Wraps Qt's clipboard and file dialogs in standard library types, turning the empty strings of a
 * cancelled dialog into an empty optional. Both pickers pass Qt's answer through
 * path_from_qstring, and pick_file first builds its filter text with file_dialog_filter. The calls
 * go through QGuiApplication and QFileDialog, so an application object must exist first.
 */
#include "kelto-kit/desktop_services.hpp"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

namespace kelto {

QString file_dialog_filter(const FileFilter& filter) {
    QStringList patterns;
    for (const QString& extension : filter.extensions) patterns << QStringLiteral("*.") + extension;
    // Both values go into one arg call, so a "%2" inside the name is not itself replaced. Name
    // "Images" with png and jpg gives "Images (*.png *.jpg)".
    return QStringLiteral("%1 (%2)").arg(filter.name, patterns.join(' '));
}

std::filesystem::path path_from_qstring(const QString& text) {
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    // Paths here are bytes, so the text goes through Qt's file name encoding; qstring_from_path
    // reverses it with decodeName.
    return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

QString qstring_from_path(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

void SystemDesktopServices::set_clipboard_text(const QString& text) { QGuiApplication::clipboard()->setText(text); }

std::optional<QString> SystemDesktopServices::clipboard_text() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

std::optional<std::filesystem::path> SystemDesktopServices::pick_folder(const QString& title) {
    const QString folder = QFileDialog::getExistingDirectory(parent_, title);
    if (folder.isEmpty()) return std::nullopt;
    return path_from_qstring(folder);
}

std::optional<std::filesystem::path> SystemDesktopServices::pick_file(const QString& title, const FileFilter& filter) {
    const QString file = QFileDialog::getOpenFileName(parent_, title, QString(), file_dialog_filter(filter));
    if (file.isEmpty()) return std::nullopt;
    return path_from_qstring(file);
}

}  // namespace kelto
