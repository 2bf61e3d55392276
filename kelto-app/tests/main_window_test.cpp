// The main window as it opens: title, size clamped to the primary screen and centred on it, the
// main view inside it carrying the twelve actions; the model list asked for once it has painted.

#include "kelto-ai/tests/fake_servers.hpp"
#include "kelto-app/main_window.hpp"
#include "kelto-config/settings.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-platform/tests/env.hpp"
#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelto {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_kit(app);
        testing::set_env(testing::kConfigHome, config.path().string().c_str());
    }
    void TearDown() override { testing::unset_env(testing::kConfigHome); }

    int argc = 1;
    char name[16] = "kelto-app-tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    testing::TempDir config;
};

TEST_F(MainWindowTest, OpensCentredOnThePrimaryScreenWithTheView) {
    const MainWindow main = open_main_window(std::nullopt);
    EXPECT_EQ(main.window->windowTitle(), "Kelto");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect bounds = main.window->geometry();
    EXPECT_EQ(bounds.size(), kMainWindowSize.boundedTo(screen.size()));
    // The platform may shift a window whose frame does not fit by the width of that frame.
    const int frame = std::max(bounds.x() - main.window->frameGeometry().x(), 0) + 1;
    EXPECT_LE(std::abs(bounds.center().x() - screen.center().x()), frame);
    EXPECT_LE(std::abs(bounds.center().y() - screen.center().y()), frame);
    EXPECT_EQ(main.view->window(), main.window);
    EXPECT_EQ(main.view->objectName(), "kelto-root");
    EXPECT_EQ(main.view->actions().size(), 12);

    delete main.window;
}

// The start-up model list waits for the first frame, then reaches Ollama and the view.
TEST_F(MainWindowTest, AsksOllamaForItsModelsOnceTheFirstFrameIsPainted) {
    testing::FakeHttpServer ollama;
    std::atomic<int> asked = 0;
    ollama.server.Get("/api/tags", [&asked](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.set_content(R"({"models":[{"name":"llama3:latest"},{"name":"qwen2.5-coder:1.5b"}]})", "application/json");
    });
    ollama.start();
    Settings settings;
    settings.ollama_url = ollama.url();
    ASSERT_TRUE(save_settings(settings));

    const MainWindow main = open_main_window(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.view->ollama_online; }));
    EXPECT_EQ(main.view->ai_models, (std::vector<std::string>{"llama3:latest", "qwen2.5-coder:1.5b"}));
    EXPECT_EQ(asked, 1);
    delete main.window;
}

}  // namespace
}  // namespace kelto
