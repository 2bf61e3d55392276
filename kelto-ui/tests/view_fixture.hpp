#pragma once
// A main view on a fresh configuration folder, with pickers that answer from a queue and a status
// timer that fires when the test says so.

#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-ui/actions.hpp"
#include "kelto-ui/view.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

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
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override { setenv("XDG_CONFIG_HOME", (config_.path()).c_str(), 1); }
    void TearDown() override {
        view_.reset();
        unsetenv("XDG_CONFIG_HOME");
    }

    KeltoAppView& make_view(std::optional<std::filesystem::path> start_path = std::nullopt) {
        ViewServices services;
        services.pick_folder = [this](QWidget*, const QString& title) {
            picker_titles.push_back(title);
            return next_answer();
        };
        services.pick_file = [this](QWidget*, const QString& title, const FileFilter& filter) {
            picker_titles.push_back(title);
            last_filter = filter;
            return next_answer();
        };
        services.run_later = [this](std::chrono::milliseconds delay, QObject* context, std::function<void()> callback) {
            timers.push_back({delay, context, std::move(callback)});
        };
        view_ = std::make_unique<KeltoAppView>(std::move(start_path), std::move(services));
        view_->resize(1360, 860);
        return *view_;
    }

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
        auto* found = view_->findChild<W*>(id);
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
    std::deque<std::optional<std::filesystem::path>> picker_answers;
    std::vector<QString> picker_titles;
    std::optional<FileFilter> last_filter;
    std::deque<PendingTimer> timers;

private:
    std::optional<std::filesystem::path> next_answer() {
        if (picker_answers.empty()) return std::nullopt;
        auto answer = picker_answers.front();
        picker_answers.pop_front();
        return answer;
    }

    std::unique_ptr<KeltoAppView> view_;
};

}  // namespace kelto::testing
