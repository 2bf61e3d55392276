// Renders the main window off screen with the explorer showing a project and the context menu of
// one of its files open, for the documentation:
//   kelto-explorer-screenshot PROJECT FILE OUTPUT_PNG
// FILE is project-relative; its folders are expanded and its row gets the menu.

#include "kelto-app/main_window.hpp"
#include "kelto-app/tools/screenshot_grab.hpp"
#include "kelto-kit/element_id.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/virtual_list.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QMouseEvent>

#include <cstdio>
#include <filesystem>

namespace {

// The row of the tree that shows this path, or -1.
int row_of(kelto::KeltoAppView& view, const std::filesystem::path& path) {
    const auto rows = view.visible_tree_rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].path() == path) return static_cast<int>(i);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kelto-explorer-screenshot PROJECT FILE OUTPUT_PNG\n");
        return 2;
    }
    const std::filesystem::path project = argv[1];
    const std::filesystem::path file = project / argv[2];
    QApplication app(argc, argv);
    kelto::install_kit(app);

    const auto main = kelto::open_main_window(project);
    auto& view = *main.view;
    for (auto folder = file.parent_path(); folder != project && folder.has_relative_path(); folder = folder.parent_path())
        view.expanded_dirs.insert(folder);
    view.open_file(file);
    kelto::settle(*main.window);

    auto* tree = kelto::find_element_as<kelto::VirtualList>(view, "explorer-tree-scroll");
    const int row = row_of(view, file);
    if (!tree || row < 0) {
        std::fprintf(stderr, "no tree row for %s\n", file.c_str());
        return 1;
    }
    const QPoint at = tree->row_rect(row).center() + QPoint(-40, 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(tree->viewport()->mapToGlobal(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    return kelto::save_grab(*main.window, QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
