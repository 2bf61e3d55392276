#pragma once
// Window-wide key bindings and the one rule that decides who gets a key: a focused widget that
// takes a key for itself (a text input's own editing keys, a KeyConsumer such as the terminal
// surface) keeps it; every other key press reaches the window-wide bindings wherever focus is.

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <span>

class QAction;
class QApplication;
class QKeyEvent;
class QWidget;

namespace kelto {

struct KeyBinding {
    QString keystrokes;   // "ctrl-shift-p": modifiers joined by "-", then the key
    QString action_name;  // "kelto::CommandPalette"; the QAction's object name
    std::function<void()> handler;
};

// The key sequences one keystroke text stands for. A shifted punctuation key also matches the
// character it types with shift ("ctrl-shift-`" matches Ctrl+Shift+` and Ctrl+Shift+~). Empty for
// a text that names no key.
QList<QKeySequence> parse_keystrokes(QStringView keystrokes);

// One window-wide QAction per action, added to `window` (which may be any widget of the window) and
// owned by it; further bindings of an action already installed add their keystrokes to its QAction
// and keep its handler.
QList<QAction*> install_key_bindings(QWidget& window, std::span<const KeyBinding> bindings);

// Implemented by a widget that consumes some keys before the window-wide bindings see them;
// asked only while it has the keyboard focus.
class KeyConsumer {
public:
    virtual ~KeyConsumer() = default;
    virtual bool consumes_key(const QKeyEvent& key) const = 0;
};

// Installs the routing rule on the application (install_kit does this).
void install_key_routing(QApplication& app);

}  // namespace kelto
