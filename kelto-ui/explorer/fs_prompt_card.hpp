#pragma once
// The card of the create / rename / delete prompt: title, location or question, the full path of
// a delete target, the shared name input, and Cancel beside the action button. The layer around
// it dims the window; the card only shows what each frame hands it.

#include "kelto-kit/surface.hpp"

#include <QString>

#include <functional>

class QLabel;

namespace kelto {

class Button;
class ElidedLabel;
class TextInput;

struct FsPromptCardState {
    QString title;
    bool danger = false;   // the delete card: red title, no input, the danger button
    QString second_line;   // "In: {}", the relative path, or the delete question
    QString full_path;     // delete only
    QString cancel_id;
    QString action_id;
    QString action_label;
};

class FsPromptCard : public Surface {
public:
    struct Listeners {
        std::function<void()> cancel;
        std::function<void()> submit;
    };
    // The input is the view's; the card hosts it from now on.
    FsPromptCard(TextInput& input, Listeners listeners, QWidget* parent = nullptr);

    void show_prompt(const FsPromptCardState& state);

private:
    QLabel* title_;
    ElidedLabel* location_;
    QLabel* question_;
    ElidedLabel* full_path_;
    TextInput& input_;
    Button* cancel_;
    Button* action_;
};

}  // namespace kelto
