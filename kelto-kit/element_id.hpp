#pragma once
// Element ids: a widget's object name, plus an index key for rows that share one id
// (("tree-row", 3)). Tests and panels find elements by these.

#include <QString>
#include <QWidget>

#include <optional>

namespace kelto {

void set_element_id(QWidget& widget, const QString& id, std::optional<int> key = std::nullopt);
std::optional<int> element_key(const QWidget& widget);

// The first visible-or-hidden descendant of root (or root itself) with this id and key.
QWidget* find_element(QWidget& root, const QString& id, std::optional<int> key = std::nullopt);

template <class W>
W* find_element_as(QWidget& root, const QString& id, std::optional<int> key = std::nullopt) {
    return dynamic_cast<W*>(find_element(root, id, key));
}

}  // namespace kelto
