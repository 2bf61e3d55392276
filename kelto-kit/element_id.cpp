/*
 * Stores an element's id as its object name and its key as a dynamic property, then searches a
 * widget tree for an exact match of both.
 */
#include "kelto-kit/element_id.hpp"

#include <QVariant>

namespace kelto {
namespace {

const char* const kKeyProperty = "kelto_element_key";

// Without a key, only widgets that have none match.
bool matches(const QWidget& widget, const QString& id, std::optional<int> key) {
    return widget.objectName() == id && element_key(widget) == key;
}

}  // namespace

void set_element_id(QWidget& widget, const QString& id, std::optional<int> key) {
    widget.setObjectName(id);
    // An invalid QVariant removes the property, so setting an id without a key clears an earlier
    // one.
    widget.setProperty(kKeyProperty, key ? QVariant(*key) : QVariant());
}

std::optional<int> element_key(const QWidget& widget) {
    const QVariant value = widget.property(kKeyProperty);
    if (!value.isValid()) return std::nullopt;
    return value.toInt();
}

QWidget* find_element(QWidget& root, const QString& id, std::optional<int> key) {
    if (matches(root, id, key)) return &root;
    for (QWidget* widget : root.findChildren<QWidget*>(id))
        if (matches(*widget, id, key)) return widget;
    return nullptr;
}

}  // namespace kelto
