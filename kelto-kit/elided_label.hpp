#pragma once
// Single-line text that is clipped and ends in "…" when it does not fit; it may shrink to
// nothing, so it never pushes its neighbours out of a row.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace kelto {

class ElidedLabel : public QWidget {
public:
    ElidedLabel(const QString& text, const QColor& color, const QFont& font, QWidget* parent = nullptr);

    void set_text(const QString& text);
    void set_color(const QColor& color);
    void set_font(const QFont& font);
    const QString& text() const { return text_; }
    // The text as drawn at the current width.
    QString shown_text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

}  // namespace kelto
