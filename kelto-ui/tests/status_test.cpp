// The status message: ordinary messages clear after 4 seconds unless a newer one came in, errors stay.

#include "kelto-kit/elided_label.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

namespace kelto::testing {
namespace {

class StatusTest : public ViewTest {
protected:
    QString shown_message() {
        auto* label = element<ElidedLabel>("status-message");
        return label->isVisibleTo(label->window()) ? label->text() : QString();
    }
    // Whether the message is drawn in this colour (its glyphs hold pixels of exactly that colour).
    bool message_drawn_in(const QColor& color) {
        auto* label = element<ElidedLabel>("status-message");
        label->resize(400, 20);
        const QImage image = label->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == color.rgb()) return true;
        return false;
    }
};

TEST_F(StatusTest, OrdinaryMessageClearsAfterFourSeconds) {
    auto& view = make_view();
    view.set_status_text("Saved a.txt", false);
    frame();
    EXPECT_EQ(shown_message(), "Saved a.txt");
    EXPECT_FALSE(view.status->status_is_error);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers.front().delay, std::chrono::seconds(4));
    fire_next_timer();
    EXPECT_FALSE(view.status);
    EXPECT_EQ(shown_message(), "");
}

TEST_F(StatusTest, OnlyTheNewestTimerClears) {
    auto& view = make_view();
    view.set_status("first", false);
    view.set_status("first", false);  // the same text again restarts the period
    EXPECT_EQ(view.status_generation, 2u);
    fire_next_timer();
    EXPECT_EQ(shown_message(), "first");
    fire_next_timer();
    EXPECT_EQ(shown_message(), "");
}

TEST_F(StatusTest, ErrorStaysUntilReplaced) {
    auto& view = make_view();
    view.set_status("ordinary", false);
    view.set_status("Git error: boom", true);
    EXPECT_EQ(timers.size(), 1u);  // the error starts no timer of its own
    fire_next_timer();
    EXPECT_EQ(shown_message(), "Git error: boom");
    EXPECT_TRUE(view.status->status_is_error);
    EXPECT_TRUE(message_drawn_in(QColor(0xf8, 0x51, 0x49)));

    view.set_status("after the error", false);
    frame();
    EXPECT_TRUE(message_drawn_in(QColor(0x3f, 0xb9, 0x50)));
    fire_next_timer();
    EXPECT_EQ(shown_message(), "");
}

// A settings file that cannot be used is told once at start, after the workspace's own message,
// and its bytes are kept beside it when the first change is saved.
TEST_F(StatusTest, AnUnusableSettingsFileIsToldAtStartAndKeptAtTheFirstSave) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"font_size = 18\nollama_url = \"http://gpu-box:11434\"\nai_model = \"llama3:8b\"\nkeep_alive_secs = \"forever\"\n",
         "settings.toml not used (defaults in effect): wrong value for keep_alive_secs"},
        {"font_size = 18\nnot toml\n", "settings.toml not used (defaults in effect): syntax error on line 2"},
    };
    const auto folder = files.mkdir("alpha");
    for (const auto& c : cases) {
        const auto file = config_.write("Kelto/settings.toml", c.text);
        auto& view = make_view(folder);
        frame();
        EXPECT_EQ(shown_message().toStdString(), c.message);
        EXPECT_TRUE(view.status->status_is_error);
        EXPECT_EQ(view.settings, Settings::defaults());

        view.toggle_ignored_files();
        EXPECT_EQ(read_all(config_ / "Kelto" / "settings.toml.bak"), c.text);
    }
    auto& view = make_view(folder);  // the file is now as written: nothing to tell
    EXPECT_EQ(view.status->text, "Loaded 'alpha' (1 root(s), 0 git repo(s))");
}

TEST_F(StatusTest, TimerOutlivingTheViewDoesNothing) {
    make_view().set_status("bye", false);
    ASSERT_EQ(timers.size(), 1u);
    const PendingTimer timer = timers.front();
    EXPECT_NE(timer.context, nullptr);
    TearDown();
    // The timer belongs to the view, so the event loop drops it with the view.
    EXPECT_EQ(timer.context, nullptr);
    // Run anyway, its own guard keeps it off the freed view (a touch would be a use after free).
    timer.callback();
}

}  // namespace
}  // namespace kelto::testing
