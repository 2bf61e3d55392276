// The main window as it opens: title, size clamped to the primary screen and centred on it, the
// main view inside it carrying the twelve actions.

#include "kelto-app/main_window.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-platform/tests/env.hpp"
#include "kelto-platform/tests/temp_dir.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kelto {
namespace {

TEST(MainWindow, OpensCentredOnThePrimaryScreenWithTheView) {
    static int argc = 1;
    static char name[] = "kelto-app-tests";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    install_kit(app);
    testing::TempDir config;
    testing::set_env(testing::kConfigHome, config.path().string().c_str());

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
    testing::unset_env(testing::kConfigHome);
}

}  // namespace
}  // namespace kelto
