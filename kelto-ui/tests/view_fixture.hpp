#pragma once
// A main view on a fresh configuration folder, with pickers that answer from a queue and a status
// timer that fires when the test says so.

#include "kelto-kit/element_id.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-platform/tests/env.hpp"
#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-ui/shell/actions.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>

namespace kelto::testing {

class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "kelto-ui-tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance()) return;
        install_kit(*new QApplication(argc, argv));
    }

    void SetUp() override { set_env(kConfigHome, config_.path().string().c_str()); }
    void TearDown() override {
        view_.reset();
        unset_env(kConfigHome);
    }

    KeltoAppView& make_view(std::optional<std::filesystem::path> start_path = std::nullopt) {
        desktop = std::make_shared<FakeDesktopServices>();
        ViewServices services;
        services.desktop = desktop;
        services.ai.timings = ai_timings;
        services.run_after = [this](QObject& owner, std::chrono::milliseconds delay, std::function<void()> task) {
            timers.push_back({delay, &owner, std::move(task)});
        };
        view_ = std::make_unique<KeltoAppView>(std::move(start_path), std::move(services));
        view_->resize(1360, 860);
        // Most tests never paint: what the first frame starts is started here.
        view_->start_after_first_frame();
        return *view_;
    }

    // Shows the view as the active window with the key bindings in place, as the user meets it.
    static KeltoAppView& shown_with_keys(KeltoAppView& view) {
        register_key_bindings(view);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        return view;
    }

    // Destroys the view, as closing the window does.
    void destroy_view() { view_.reset(); }

    // Runs the renders that handlers asked for.
    static void frame() { QCoreApplication::sendPostedEvents(); }

    // Fires the oldest pending timer, as Qt would when its time has come.
    void fire_next_timer() {
        ASSERT_FALSE(timers.empty());
        auto timer = std::move(timers.front());
        timers.pop_front();
        if (timer.context) timer.callback();
        frame();
    }

    template <class W = QWidget>
    W* element(const char* id) {
        auto* found = dynamic_cast<W*>(find_element(*view_, id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }

    struct PendingTimer {
        std::chrono::milliseconds delay;
        QPointer<QObject> context;
        std::function<void()> callback;
    };

    TempDir config_;
    TempDir files;
    std::shared_ptr<FakeDesktopServices> desktop;
    std::deque<PendingTimer> timers;
    AiTimings ai_timings;

private:
    std::unique_ptr<KeltoAppView> view_;
};

}  // namespace kelto::testing
