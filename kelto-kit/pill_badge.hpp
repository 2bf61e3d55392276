#pragma once
// A small pill: a count or short text on a coloured background with fully rounded ends.

#include <QColor>
#include <QString>
#include <QWidget>

namespace kelto {

struct PillStyle {
    QColor background;
    QColor foreground;
    int font_px = 10;
    int weight = 700;
    int padding_x = 4;
    int height = 14;
};

class PillBadge : public QWidget {
public:
    PillBadge(const QString& text, const PillStyle& style, QWidget* parent = nullptr);

    void set_text(const QString& text);
    void set_style(const PillStyle& style);
    const QString& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    PillStyle style_;
};

}  // namespace kelto
