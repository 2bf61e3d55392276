#pragma once
// What the documentation's screenshot tools share: letting the window settle, then saving its
// picture.

#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdio>

namespace kelto {

// Runs the renders, layouts and paints the last step queued, then paints the window once more.
inline void settle(QWidget& window) {
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    window.repaint();
}

// Settles the window and saves its grab to path, printing the path; false, with a message, when
// it cannot be saved.
inline bool save_grab(QWidget& window, const QString& path) {
    settle(window);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace kelto
