/*
 * Turns keystroke texts into key sequences, then sends key clicks to real widgets to see which
 * bindings fire. Window holds a text input and a surface that claims one key, and counts firings
 * per keystroke text. The tests focus one of the two before they send keys, because the result
 * depends on who has focus.
 */
#include "kelto-kit/key_bindings.hpp"
#include "kelto-kit/text_input.hpp"

#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace kelto {
namespace {

TEST(KeyBindings, KeystrokeTextsBecomeKeySequences) {
    struct Case {
        const char* text;
        QList<QKeySequence> sequences;
    };
    // Shift turns the backtick into a tilde on some layouts, so that text yields both sequences.
    // An unknown modifier or key yields an empty list.
    const Case cases[] = {
        {"ctrl-s", {QKeySequence("Ctrl+S")}},
        {"ctrl-shift-p", {QKeySequence("Ctrl+Shift+P")}},
        {"ctrl-alt-g", {QKeySequence("Ctrl+Alt+G")}},
        {"ctrl-`", {QKeySequence("Ctrl+`")}},
        {"ctrl-shift-`", {QKeySequence("Ctrl+Shift+`"), QKeySequence("Ctrl+Shift+~")}},
        {"ctrl-,", {QKeySequence("Ctrl+,")}},
        {"escape", {QKeySequence(Qt::Key_Escape)}},
        {"hyper-x", {}},
        {"ctrl-nosuchkey", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_keystrokes(QString(c.text)), c.sequences) << c.text;
}

// A focused surface that keeps ctrl+s for itself, as the terminal does, but not ctrl+p.
class ShellSurface : public QWidget, public KeyConsumer {
public:
    ShellSurface() { setFocusPolicy(Qt::StrongFocus); }
    // The modifiers are compared as a whole, so ctrl+shift+s is not claimed.
    bool consumes_key(const QKeyEvent& key) const override {
        return key.modifiers() == Qt::ControlModifier && key.key() == Qt::Key_S;
    }
    int keys_seen = 0;

protected:
    void keyPressEvent(QKeyEvent* key) override {
        if (key->key() != Qt::Key_Control) ++keys_seen;  // key clicks press the modifier first
    }
};

struct Window {
    QWidget window;
    TextInput* input = new TextInput;
    ShellSurface* surface = new ShellSurface;
    std::map<QString, int> fired;

    Window() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(input);
        layout->addWidget(surface);
        std::vector<KeyBinding> bindings;
        // Each binding gets an action name of its own, so none of them share an action here. The
        // callbacks hold this, so a Window must stay where it was built.
        for (const char* keys : {"ctrl-s", "ctrl-p", "escape", "ctrl-shift-f"})
            bindings.push_back({keys, QString("kelto::") + keys, [this, k = QString(keys)] { ++fired[k]; }});
        install_key_bindings(window, bindings);
        window.show();
        // Shortcuts go to the active window, so key clicks sent before activation could miss their
        // bindings.
        QApplication::setActiveWindow(&window);
        // EXPECT rather than ASSERT, since ASSERT returns from the function and a constructor
        // cannot return that way.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(KeyBindings, BindingsReachTheirActionsWhereverFocusIs) {
    Window w;
    w.input->focus();
    QTest::keyClick(w.input, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(w.input, Qt::Key_Escape);
    QTest::keyClick(w.input, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(w.input, "s");  // the input's own typing
    EXPECT_EQ(w.fired["ctrl-s"], 1);
    EXPECT_EQ(w.fired["escape"], 1);
    EXPECT_EQ(w.fired["ctrl-shift-f"], 1);
    // Just "s" shows that the earlier ctrl+s ran its binding without also typing a letter.
    EXPECT_EQ(w.input->value(), "s");
}

TEST(KeyBindings, AFocusedConsumerKeepsTheKeysItTakes) {
    Window w;
    w.surface->setFocus();
    QTest::keyClick(w.surface, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.fired["ctrl-s"], 0);
    // The surface got the key itself, so it was neither lost nor handled twice.
    EXPECT_EQ(w.surface->keys_seen, 1);
    QTest::keyClick(w.surface, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(w.fired["ctrl-p"], 1);
}

TEST(KeyBindings, TwoBindingsOfOneActionShareItsAction) {
    QWidget window;
    auto* input = new TextInput({}, &window);
    int fired = 0;
    const KeyBinding bindings[] = {{"ctrl-`", "kelto::Toggle", [&] { ++fired; }},
                                   {"ctrl-j", "kelto::Toggle", [&] { ++fired; }}};
    // Both bindings name the same action, so one action is installed that answers to both
    // keystrokes.
    EXPECT_EQ(install_key_bindings(window, bindings).size(), 1);
    EXPECT_EQ(window.actions().size(), 1);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    input->focus();
    QTest::keyClick(input, Qt::Key_QuoteLeft, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(fired, 2);
}

}  // namespace
}  // namespace kelto
