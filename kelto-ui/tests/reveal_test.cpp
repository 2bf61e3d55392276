// Revealing an entry: a file manager on the bus is asked without the window waiting for its
// answer; without one, or when it says no, the folder that holds the entry is handed to
// "xdg-open"; a start that fails reaches the status bar naming the program.

#include "kelto-ui/explorer/reveal.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>

#include <mutex>

namespace kelto::testing {
namespace {

namespace fs = std::filesystem;

class RevealTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        saved_path_ = getenv("PATH") ? getenv("PATH") : "";
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelto-bus", 1);
        setenv("PATH", programs.path().c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path_.c_str(), 1);
        ViewTest::TearDown();
    }
    TempDir programs;

private:
    std::string saved_path_;
};

TEST_F(RevealTest, TheHoldingFolderOpensWithXdgOpen) {
    const fs::path record = programs / "args";
    // Only shell built-ins: PATH holds nothing but this folder.
    const fs::path script = programs.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.string() + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
    const fs::path entry = files.write("a b/c 'd'.txt", "");

    ASSERT_TRUE(reveal_in_explorer(entry));
    EXPECT_TRUE(QTest::qWaitFor([&] { return read_all(record).ends_with("\n"); }, 5000));
    EXPECT_EQ(read_all(record), (files / "a b").string() + "\n");  // one argument, as given
}

TEST_F(RevealTest, AFailedStartShowsTheRevealErrorNamingTheProgram) {
    auto& view = make_view();
    view.context_menu = EntryMenu{.path = files.path()};
    view.reveal_path(files.path());
    EXPECT_FALSE(view.context_menu);
    ASSERT_TRUE(view.status);
    EXPECT_TRUE(view.status->text.starts_with("Reveal failed: could not start xdg-open: ")) << view.status->text;
    EXPECT_TRUE(view.status->status_is_error);
}

// A file manager on a private bus that answers ShowItems only from a task of the UI thread, so
// it can answer only while the UI thread is free to run it.
class FakeFileManager : public QDBusVirtualObject {
public:
    explicit FakeFileManager(bool accept) : accept_(accept) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        {
            std::lock_guard lock(mutex_);
            asked_ = message.arguments().value(0).toStringList();
        }
        spawn_ui_task([this, reply = accept_ ? message.createReply() : message.createErrorReply(QDBusError::Failed, "no"),
                       connection] {
            QDBusConnection(connection).send(reply);
            answered_ = true;
        });
        return true;
    }
    QStringList asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    bool answered_ = false;  // UI thread only

private:
    bool accept_;
    std::mutex mutex_;
    QStringList asked_;
};

class RevealOverBusTest : public RevealTest {
protected:
    void SetUp() override {
        bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        RevealTest::SetUp();  // PATH holds nothing else from here on
        ASSERT_TRUE(bus_.waitForReadyRead(10000)) << "dbus-daemon did not start";
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus("kelto-test-client");
        QDBusConnection::disconnectFromBus("kelto-test-file-manager");
        bus_.kill();
        bus_.waitForFinished();
        RevealTest::TearDown();
    }
    QDBusConnection connect(const char* name) { return QDBusConnection::connectToBus(address_, name); }
    // Lets the client take in every answer sent to it so far: a round trip to the bus comes back
    // after them, then their handlers run and clean up.
    static void settle(QDBusConnection client) {
        client.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void serve(FakeFileManager& manager) {
        QDBusConnection server = connect("kelto-test-file-manager");
        ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
        ASSERT_TRUE(server.registerService("org.freedesktop.FileManager1"));
    }

private:
    QProcess bus_;
    QString address_;
};

TEST_F(RevealOverBusTest, TheFileManagerIsAskedWithoutHoldingTheWindow) {
    // No xdg-open on PATH: the reveal succeeds only through the file manager's answer.
    FakeFileManager manager(true);
    serve(manager);
    const fs::path entry = files.write("a b.txt", "");
    std::optional<std::string> late;
    const QDBusConnection client = connect("kelto-test-client");
    ASSERT_TRUE(reveal_over_bus(entry, client, [&](const Error& e) { late = e.outermost(); }));
    // The answer needed a turn of the UI thread while the call was out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.answered_; }, 10000));
    EXPECT_EQ(manager.asked(), QStringList{QUrl::fromLocalFile(QString::fromStdString(entry.string())).toString(QUrl::FullyEncoded)});
    settle(client);
    EXPECT_FALSE(late);
}

TEST_F(RevealOverBusTest, AFileManagerThatSaysNoFallsBackToXdgOpen) {
    FakeFileManager manager(false);
    serve(manager);
    std::optional<std::string> late;
    const QDBusConnection client = connect("kelto-test-client");
    ASSERT_TRUE(reveal_over_bus(files / "a.txt", client, [&](const Error& e) { late = e.outermost(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.has_value(); }, 10000));  // xdg-open is missing too
    EXPECT_TRUE(late->starts_with("could not start xdg-open: ")) << *late;
    settle(client);
}

}  // namespace
}  // namespace kelto::testing
