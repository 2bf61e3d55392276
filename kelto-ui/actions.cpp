/*
 * Turns the ACTIONS and KEY_BINDINGS tables into Qt actions and shortcuts on the view.
 * install_actions() makes one QAction per entry and stores the action's name as its object name;
 * register_key_bindings() finds the actions by that name, so it has to run second. The same key
 * list goes to an event filter on the whole application.
 */
#include "kelto-ui/actions.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>

#include <algorithm>
#include <map>
#include <ranges>

namespace kelto {
namespace {

// "ctrl-shift-`" -> Ctrl+Shift+`. A shifted punctuation key may also arrive as the character it
// types ("~" for "`" on most layouts), so that form is bound as well.
QList<QKeySequence> key_sequences(std::string_view keystrokes) {
    QStringList parts = QString::fromUtf8(keystrokes.data(), static_cast<qsizetype>(keystrokes.size())).split('-');
    // The last part is the key and the parts before it are modifiers; an unknown modifier name is
    // passed over.
    const QString key = parts.takeLast();
    Qt::KeyboardModifiers modifiers;
    for (const auto& m : parts) {
        if (m == "ctrl") modifiers |= Qt::ControlModifier;
        if (m == "shift") modifiers |= Qt::ShiftModifier;
        if (m == "alt") modifiers |= Qt::AltModifier;
    }
    // Escape is mapped by hand because Qt's own name for that key is "Esc". Other keys are parsed
    // from their upper-case text.
    const Qt::Key code = key == "escape" ? Qt::Key_Escape : static_cast<Qt::Key>(QKeySequence(key.toUpper())[0].key());
    QList<QKeySequence> sequences{QKeySequence(QKeyCombination(modifiers, code))};
    if (code == Qt::Key_QuoteLeft && modifiers.testFlag(Qt::ShiftModifier))
        sequences << QKeySequence(QKeyCombination(modifiers, Qt::Key_AsciiTilde));
    return sequences;
}

// Text inputs claim some keys for themselves before shortcuts see them; the window's bindings
// come first wherever the focus is inside the window.
class BindingGuard : public QObject {
public:
    BindingGuard(QWidget* window, QList<QKeySequence> bound) : QObject(window), window_(window), bound_(std::move(bound)) {}

    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* widget = qobject_cast<QWidget*>(target);
        // The filter sits on the application and sees events for other windows too, so those are
        // let through.
        if (!widget || !window_ || widget->window() != window_->window()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!bound_.contains(QKeySequence(key->keyCombination()))) return false;
        // An accepted override would make Qt deliver the key to the widget as input. Ignoring it
        // and returning true keeps the widget from accepting it, so the shortcut gets the key.
        event->ignore();
        return true;
    }

private:
    QPointer<QWidget> window_;
    QList<QKeySequence> bound_;
};

}  // namespace

void install_actions(KeltoAppView& view) {
    for (const auto& spec : ACTIONS) {
        auto* action = new QAction(&view);
        action->setObjectName(QString::fromUtf8(spec.name.data(), static_cast<qsizetype>(spec.name.size())));
        action->setShortcutContext(Qt::WindowShortcut);
        view.addAction(action);
        QObject::connect(action, &QAction::triggered, [weak = QPointer<KeltoAppView>(&view), handler = spec.handler] {
            if (weak) (weak.data()->*handler)();
        });
    }
}

void register_key_bindings(KeltoAppView& view) {
    std::map<std::string_view, QList<QKeySequence>> by_action;
    QList<QKeySequence> all;
    for (const auto& binding : KEY_BINDINGS) {
        const auto sequences = key_sequences(binding.keystrokes);
        by_action[binding.action] << sequences;
        all << sequences;
    }
    for (auto* action : view.actions()) {
        const auto name = action->objectName().toStdString();
        // setShortcuts() replaces the whole list, which is why an action's sequences are gathered
        // first.
        if (const auto it = by_action.find(name); it != by_action.end()) action->setShortcuts(it->second);
    }
    // The guard is a child of the window, so it is deleted, and its filter removed, along with it.
    qApp->installEventFilter(new BindingGuard(&view, all));
}

}  // namespace kelto
