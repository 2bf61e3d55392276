#include "kelto-ui/explorer/reveal.hpp"

#include "kelto-kit/desktop_services.hpp"

#include <QProcess>
#include <QStringList>

#ifndef _WIN32
#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>
#endif

namespace kelto {
namespace {

// Started as a program meant to be seen, with its arguments as a list, never waited for.
Status start_detached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached()) return fail(process.errorString().toStdString());
    return {};
}

#ifndef _WIN32

constexpr int kFileManagerTimeoutMs = 3000;

bool show_items_over_dbus(const std::filesystem::path& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(qstring_from_path(path)).toString(QUrl::FullyEncoded)} << QString();
    return bus.call(call, QDBus::Block, kFileManagerTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

#endif

}  // namespace

Status reveal_in_explorer(const std::filesystem::path& path) {
#ifdef _WIN32
    return start_detached(QStringLiteral("explorer.exe"), {QStringLiteral("/select,") + qstring_from_path(path)});
#else
    if (show_items_over_dbus(path)) return {};
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : path;
    return start_detached(QStringLiteral("xdg-open"), {qstring_from_path(folder)});
#endif
}

}  // namespace kelto
