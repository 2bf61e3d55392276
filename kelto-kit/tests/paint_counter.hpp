#pragma once
// Counts the paints a widget receives, for tests of what a change repaints.

#include <QEvent>
#include <QWidget>

namespace kelto::testing {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) : QObject(&widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace kelto::testing
