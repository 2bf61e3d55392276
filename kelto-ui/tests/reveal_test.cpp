// Revealing an entry on a desktop without a file manager on the bus: the folder that holds it is
// handed to "xdg-open", and a start that fails reaches the status bar.

#include "kelto-ui/explorer/reveal.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QTest>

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

TEST_F(RevealTest, AFailedStartShowsTheRevealError) {
    auto& view = make_view();
    view.context_menu = EntryMenu{.path = files.path()};
    view.reveal_path(files.path());
    EXPECT_FALSE(view.context_menu);
    ASSERT_TRUE(view.status);
    EXPECT_TRUE(view.status->text.starts_with("Reveal failed: ")) << view.status->text;
    EXPECT_TRUE(view.status->status_is_error);
}

}  // namespace
}  // namespace kelto::testing
