#pragma once
// The source-control panel's commit box: the active repository's name with the commit style and
// language toggles, the message input (the view's own), the AI status line and the buttons that
// generate a message, commit, and commit and push.

#include "kelto-kit/surface.hpp"

#include <QString>

namespace kelto {

class Button;
class ElidedLabel;
class KeltoAppView;

struct CommitBoxState {
    bool busy = false;
    QString repo_name;
    QString style_label;
    QString language_label;
    bool ai_generating = false;
    QString ai_status;
};

class GitCommitBox : public Surface {
public:
    GitCommitBox(KeltoAppView& view, QWidget* parent);

    void show_state(CommitBoxState state);
    const CommitBoxState& drawn() const { return drawn_; }

private:
    CommitBoxState drawn_;
    ElidedLabel* repo_name_;
    Button* ai_style_;
    Button* ai_lang_;
    ElidedLabel* ai_status_;
    Button* ai_gen_;
    Button* commit_btn_;
    Button* commit_push_btn_;
};

}  // namespace kelto
