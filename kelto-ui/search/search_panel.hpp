#pragma once
// The search side panel: the query input, the "Match Case" toggle, the "Find" button and a status
// line above the painted list of hits. It keeps no state: every frame shows what it is given.

#include "kelto-kit/virtual_list.hpp"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace kelto {

class Button;
class TextInput;

struct SearchPanelState {
    bool case_sensitive = false;
    bool running = false;
    QString status;
    std::vector<ListRow> hits;
};

class SearchPanel : public QWidget {
public:
    struct Listeners {
        std::function<void()> case_toggle;
        std::function<void()> go;
        std::function<void(int index)> hit_clicked;
    };
    SearchPanel(TextInput* input, Listeners listeners, QWidget* parent = nullptr);

    void show_state(SearchPanelState state);

private:
    Button* case_;
    Button* go_;
    QLabel* status_;
    VirtualList* hits_;
};

}  // namespace kelto
