/*
 * Turns keystroke texts into Qt key sequences, hangs them on window-wide actions, and gives a
 * focused KeyConsumer first claim on a key. The claim rests on ShortcutOverride, which Qt sends to
 * the focus widget before it tries shortcuts: once that event is accepted, the key goes on as an
 * ordinary key press and no action fires. Parsing reports failure as an empty list, which the
 * installer passes on as an action without shortcuts.
 */
#include "kelto-kit/key_bindings.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace kelto {
namespace {

const char* const kRouterName = "kelto-kit-key-routing";

// US layout: what a punctuation key types with shift.
QChar shifted(QChar key) {
    // The two strings are matched by position, so they must stay equally long and in the same
    // order: "-" at index 11 gives "_" at index 11. Letters are not found and give a null QChar.
    static const QString plain = QStringLiteral("`1234567890-=[]\\;',./");
    static const QString with_shift = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
    const auto index = plain.indexOf(key);
    return index < 0 ? QChar() : with_shift[index];
}

QString qt_key_name(QStringView key) {
    static const QList<std::pair<QString, QString>> names = {
        {"escape", "Esc"},        {"enter", "Return"},     {"space", "Space"},   {"tab", "Tab"},
        {"backspace", "Backspace"}, {"delete", "Del"},     {"up", "Up"},         {"down", "Down"},
        {"left", "Left"},         {"right", "Right"},      {"home", "Home"},     {"end", "End"},
        {"pageup", "PgUp"},       {"pagedown", "PgDown"},  {"insert", "Ins"},
    };
    for (const auto& [ours, qt] : names)
        if (key == ours) return qt;
    if (key.size() > 1 && key[0] == u'f') return key.toString().toUpper();  // f1..f12
    // Single characters are upper-cased, "p" to "P"; any other name gives a null string, which
    // makes parse_keystrokes() return an empty list.
    return key.size() == 1 ? key.toString().toUpper() : QString();
}

// Lets a focused KeyConsumer keep the keys it takes before any binding fires.
class KeyRouter : public QObject {
public:
    explicit KeyRouter(QObject* parent) : QObject(parent) { setObjectName(kRouterName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An ignored override travels on to the parent widgets and passes this filter each time;
        // only the widget that has the focus is asked.
        if (event->type() != QEvent::ShortcutOverride || watched != QApplication::focusWidget())
            return false;
        const auto* consumer = dynamic_cast<const KeyConsumer*>(watched);
        if (!consumer || !consumer->consumes_key(*static_cast<QKeyEvent*>(event))) return false;
        event->accept();
        // Stops the event here, so the widget's own handler cannot change the accepted state.
        return true;
    }
};

}  // namespace

QList<QKeySequence> parse_keystrokes(QStringView keystrokes) {
    // The key itself may be "-", so split off modifiers from the front only.
    QStringList modifiers;
    QStringView rest = keystrokes;
    for (;;) {
        const auto dash = rest.indexOf(u'-');
        // A dash at the front or the end separates nothing. "ctrl--" first yields "ctrl" and
        // leaves "-", whose dash is at 0, so the loop stops with "-" as the key.
        if (dash <= 0 || dash == rest.size() - 1) break;
        const auto word = rest.left(dash);
        if (word == u"ctrl") modifiers << "Ctrl";
        else if (word == u"shift") modifiers << "Shift";
        else if (word == u"alt") modifiers << "Alt";
        else if (word == u"cmd" || word == u"super") modifiers << "Meta";
        else return {};
        rest = rest.mid(dash + 1);
    }
    const QString key = qt_key_name(rest);
    if (key.isEmpty()) return {};
    const QString prefix = modifiers.isEmpty() ? QString() : modifiers.join('+') + '+';
    QList<QKeySequence> sequences{QKeySequence::fromString(prefix + key, QKeySequence::PortableText)};
    // With shift held, Qt may report the character typed instead of the key, so "ctrl-shift-1"
    // gives both Ctrl+Shift+1 and Ctrl+Shift+!. Named keys such as "Esc" have more than one
    // character and get no second form.
    const QChar typed = key.size() == 1 ? shifted(key[0]) : QChar();
    if (modifiers.contains("Shift") && !typed.isNull())
        sequences << QKeySequence::fromString(prefix + typed, QKeySequence::PortableText);
    return sequences;
}

QList<QAction*> install_key_bindings(QWidget& window, std::span<const KeyBinding> bindings) {
    QList<QAction*> actions;
    for (const auto& binding : bindings) {
        // Searches the actions made by this call; a repeated name extends the first action's
        // shortcuts, and the handler of the later binding is not used.
        const auto same = std::ranges::find(actions, binding.action_name, &QAction::objectName);
        if (same != actions.end()) {
            (*same)->setShortcuts((*same)->shortcuts() + parse_keystrokes(binding.keystrokes));
            continue;
        }
        auto* action = new QAction(&window);
        action->setObjectName(binding.action_name);
        action->setShortcuts(parse_keystrokes(binding.keystrokes));
        action->setShortcutContext(Qt::WindowShortcut);
        // The handler is copied into the connection, so the bindings need not outlive this call.
        QObject::connect(action, &QAction::triggered, &window, [handler = binding.handler] { handler(); });
        window.addAction(action);
        actions << action;
    }
    return actions;
}

void install_key_routing(QApplication& app) {
    // Keeps a second call from adding another filter, which would ask the consumer twice for each
    // key.
    if (app.findChild<QObject*>(kRouterName, Qt::FindDirectChildrenOnly)) return;
    app.installEventFilter(new KeyRouter(&app));
}

}  // namespace kelto
