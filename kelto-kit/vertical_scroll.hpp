#pragma once
// The kit's scrollable container: vertical scrolling with the kit's scrollbar, content as wide
// as the view, nothing horizontal. The wheel over it moves its own offset.

#include <QScrollArea>

class QVBoxLayout;

namespace kelto {

class VerticalScroll : public QScrollArea {
public:
    explicit VerticalScroll(const QString& id, QWidget* parent = nullptr);

    // The column the scrolled children go into.
    QWidget* content() const { return content_; }
    QVBoxLayout* content_layout() const { return layout_; }

private:
    QWidget* content_;
    QVBoxLayout* layout_;
};

}  // namespace kelto
