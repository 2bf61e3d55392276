#pragma once
// Multi-line text area that grows with its content between a minimum and a maximum number of
// visible rows and scrolls beyond that (the commit box: 3 to 7). `changed` fires for the user's
// edits only; set_value and append_text change the text without it. Ctrl+Enter fires `entered`.

#include <QPlainTextEdit>
#include <QString>

namespace kelto {

class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    TextArea(int min_rows, int max_rows, const QString& placeholder = {}, QWidget* parent = nullptr);

    QString value() const { return toPlainText(); }
    void set_value(const QString& value);     // no change event
    void append_text(const QString& text);    // at the end, no change event (streamed text)
    void set_placeholder(const QString& placeholder) { setPlaceholderText(placeholder); }
    void focus() { setFocus(Qt::OtherFocusReason); }

    int visible_rows() const;  // the rows the current height shows

signals:
    void changed(const QString& value);
    void entered(bool secondary);
    void focused();
    void blurred();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int content_rows() const;
    void fit_height();
    int row_height() const;
    int frame_height() const;

    int min_rows_;
    int max_rows_;
    bool programmatic_ = false;
};

}  // namespace kelto
