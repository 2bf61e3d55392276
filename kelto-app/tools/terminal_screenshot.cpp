// Renders the main window off screen with a terminal tab running a colourful program, for the
// documentation:
//   kelto-terminal-screenshot FOLDER COMMAND OUTPUT_FILE
// COMMAND is typed into a new terminal started in FOLDER; the picture is taken once the output
// holds the line "done".

#include "kelto-app/main_window.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/panel_group.hpp"
#include "kelto-terminal/session.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kelto-terminal-screenshot FOLDER COMMAND OUTPUT_FILE\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    QApplication app(argc, argv);
    kelto::install_kit(app);
    const auto main = kelto::open_main_window(folder);
    auto& view = *main.view;
    view.new_terminal(folder);
    QTest::qWait(200);
    auto* split = kelto::find_element_as<kelto::PanelGroup>(view, "kelto-editor-terminal-split");
    split->setSizes({split->height() - 440, 440});
    QTest::qWait(200);
    auto& session = *view.terminals.back().session;
    session.write_input(std::string(argv[2]) + "\r");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (session.visible_text().find("\ndone") == std::string::npos && std::chrono::steady_clock::now() < until)
        QTest::qWait(20);
    QTest::qWait(200);
    main.window->repaint();
    if (!main.window->grab().save(QString::fromLocal8Bit(argv[3]))) {
        std::fprintf(stderr, "cannot save %s\n", argv[3]);
        return 1;
    }
    std::printf("%s\n", argv[3]);
    return 0;
}
