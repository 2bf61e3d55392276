// The kit gallery. With --screenshot FILE it renders once off screen, writes a PNG and exits.
#include "gallery.hpp"

#include "kelto-kit/kit.hpp"

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kelto::install_kit(app);
    QWidget* gallery = kelto::build_gallery();
    gallery->resize(1360, 860);
    gallery->show();
    const QStringList args = app.arguments();
    const auto flag = args.indexOf("--screenshot");
    if (flag < 0) return app.exec();
    if (flag + 1 >= args.size()) {
        std::fprintf(stderr, "usage: kelto-kit-gallery [--screenshot FILE.png]\n");
        return 2;
    }
    QTest::qWait(200);  // let layouts and the first paint settle
    if (!gallery->grab().save(args[flag + 1])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[flag + 1]));
        return 1;
    }
    delete gallery;
    return 0;
}
