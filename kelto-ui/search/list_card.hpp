#pragma once
// The card shared by quick open and the command palette: a 580 px frame at most 460 px tall, a
// header with a title row and the card's input, and a painted list that scrolls once the frame
// is full. A card may name a text to show in place of an empty list.

#include "kelto-kit/surface.hpp"
#include "kelto-kit/virtual_list.hpp"

#include <QString>

#include <vector>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kelto {

class TextInput;

struct ListCardSpec {
    QString title;
    QString list_id;
    QString row_id;
    int row_height = 28;
    QString empty_text;  // none: an empty list shows nothing
};

class ListCard : public Surface {
public:
    ListCard(const ListCardSpec& spec, TextInput* input, QWidget* parent = nullptr);

    // The title row, for what a card shows at its right.
    QHBoxLayout* title_row() const { return title_row_; }
    VirtualList* list() const { return list_; }
    void show_rows(std::vector<ListRow> rows);

private:
    QHBoxLayout* title_row_;
    VirtualList* list_;
    QLabel* empty_;
};

// The box above a list that holds its input (a list card's, the search panel's): a divider under
// it and 0.75 rem of padding; the caller fills its column.
struct ListHeader {
    Surface* box;
    QVBoxLayout* column;
};
ListHeader list_header(QWidget* parent);

}  // namespace kelto
