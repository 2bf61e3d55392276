#pragma once
// The welcome screen shown when no tab is active: logo and name, the main key bindings, and the
// buttons that open a folder or a workspace file. It has no state.

#include <QWidget>

#include <functional>

namespace kelto {

class WelcomeScreen : public QWidget {
public:
    struct Listeners {
        std::function<void()> open_folder;
        std::function<void()> open_workspace;
    };
    WelcomeScreen(Listeners listeners, QWidget* parent);
};

}  // namespace kelto
