/*
 * Hands a path to the desktop's file manager without waiting for it. On Windows reveal_in_explorer
 * starts a process; elsewhere it passes the session bus to reveal_over_bus, which sends an
 * asynchronous call and falls back to xdg-open. Failures known before the return travel in the
 * Status, later ones through the callback, which needs a running Qt event loop to be reached.
 */
#include "kelto-ui/explorer/reveal.hpp"

#include "kelto-kit/desktop_services.hpp"

#include <QProcess>
#include <QStringList>

#include <fmt/format.h>

#ifndef _WIN32
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QUrl>
#endif

namespace kelto {
namespace {

// Started as a program meant to be seen, with its arguments as a list, never waited for.
Status start_detached(const QString& program, const QStringList& arguments) {
    // This object just carries the settings: a detached process lives on after it is destroyed.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached())
        return fail(fmt::format("could not start {}: {}", program.toStdString(), process.errorString().toStdString()));
    return {};
}

#ifndef _WIN32

// An answer that takes longer than this arrives as an error and so starts the fallback too.
constexpr int kFileManagerTimeoutMs = 3000;

Status open_holding_folder(const std::filesystem::path& path) {
    // "/a/b.txt" gives "/a"; a bare "b.txt" has no parent and is passed as it stands.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : path;
    return start_detached(QStringLiteral("xdg-open"), {qstring_from_path(folder)});
}

#endif

}  // namespace

#ifndef _WIN32

Status reveal_over_bus(const std::filesystem::path& path, QDBusConnection bus, LateRevealFailure late_failure) {
    if (!bus.isConnected()) return open_holding_folder(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(qstring_from_path(path)).toString(QUrl::FullyEncoded)} << QString();
    // A slow file manager must not hold the window: its answer is taken when it comes.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
    // The path is captured by value because the caller's reference may be gone when the answer
    // comes.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path, late_failure = std::move(late_failure)](QDBusPendingCallWatcher* finished) {
                         // The watcher has no parent, so it must delete itself. Deletion waits for
                         // the event loop, which keeps it valid for the lines below.
                         finished->deleteLater();
                         if (!finished->isError()) return;
                         if (auto opened = open_holding_folder(path); !opened && late_failure) late_failure(opened.error());
                     });
    return {};
}

#endif

Status reveal_in_explorer(const std::filesystem::path& path, LateRevealFailure late_failure) {
#ifdef _WIN32
    (void)late_failure;
    return start_detached(QStringLiteral("explorer.exe"), {QStringLiteral("/select,") + qstring_from_path(path)});
#else
    return reveal_over_bus(path, QDBusConnection::sessionBus(), std::move(late_failure));
#endif
}

}  // namespace kelto
