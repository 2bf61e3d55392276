#pragma once
// The application the UI benchmarks run in: off screen, with the kit installed, made on the first
// call and kept for the whole run.

#include "kelto-kit/kit.hpp"

#include <QApplication>

namespace kelto {

// name: the program name the application gets; a string literal, since it is kept for the run.
inline QApplication& bench_app(const char* name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* created = new QApplication(argc, argv);
        install_kit(*created);
        return created;
    }();
    return *instance;
}

}  // namespace kelto
