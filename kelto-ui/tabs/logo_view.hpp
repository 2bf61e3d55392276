#pragma once
// The program's logo, drawn from its vector artwork so it is sharp at any size and pixel ratio.

#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

namespace kelto {

class LogoView : public QWidget {
public:
    LogoView(const char* id, int size, QWidget* parent) : QWidget(parent), renderer_(QStringLiteral(":/kelto/kelto.svg"), this) {
        setObjectName(id);
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        renderer_.render(&painter, rect());
    }

private:
    QSvgRenderer renderer_;
};

}  // namespace kelto
