/*
 * Keeps a plain text editor as tall as its wrapped content, within a row range, and separates the
 * user's edits from the program's. Every text change and every resize leads to fit_height, which
 * counts the laid-out lines and fixes the height. The programmatic_ flag is raised around the
 * program's edits, so the textChanged handler still fits the height but stays silent.
 */
#include "kelto-kit/text_area.hpp"

#include "kelto-kit/kit.hpp"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>

namespace kelto {

// A maximum below the minimum is raised to it, because std::clamp in fit_height requires ordered
// limits.
TextArea::TextArea(int min_rows, int max_rows, const QString& placeholder, QWidget* parent)
    : QPlainTextEdit(parent), min_rows_(min_rows), max_rows_(std::max(min_rows, max_rows)) {
    setPlaceholderText(placeholder);
    setFont(ui_font(kTextXs));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // The height is fitted first, so whoever handles `changed` already sees the new size.
        fit_height();
        if (!programmatic_) emit changed(toPlainText());
    });
    fit_height();
}

void TextArea::set_value(const QString& value) {
    // Setting the same text again would still reset the cursor and the undo history, so it is
    // skipped.
    if (value == toPlainText()) return;
    programmatic_ = true;
    setPlainText(value);
    programmatic_ = false;
}

void TextArea::append_text(const QString& text) {
    programmatic_ = true;
    // A cursor of its own leaves the user's cursor and selection where they are.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    programmatic_ = false;
}

int TextArea::row_height() const { return fontMetrics().lineSpacing(); }

int TextArea::frame_height() const {
    const QMargins margins = contentsMargins() + viewportMargins();
    return margins.top() + margins.bottom() + int(document()->documentMargin() * 2);
}

int TextArea::content_rows() const {
    int rows = 0;
    // Counts wrapped lines, not paragraphs: a paragraph wrapped over three lines adds 3. One that
    // has no layout yet counts as 1.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        rows += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    return rows;
}

int TextArea::visible_rows() const { return (height() - frame_height()) / row_height(); }

void TextArea::fit_height() {
    const int content = content_rows();
    const int rows = std::clamp(content, min_rows_, max_rows_);
    const int wanted = rows * row_height() + frame_height();
    // Fixing the height triggers resizeEvent, which calls this method again; the comparison ends
    // that cycle once the height fits.
    if (height() != wanted) setFixedHeight(wanted);
    // Only text beyond the largest height needs the scrollbar.
    setVerticalScrollBarPolicy(content > max_rows_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TextArea::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers().testFlag(Qt::ControlModifier)) {
        emit entered(true);
        event->accept();
        return;
    }
    // Enter without Ctrl comes through here and starts a new line.
    QPlainTextEdit::keyPressEvent(event);
}

void TextArea::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    emit focused();
}

void TextArea::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    emit blurred();
}

void TextArea::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fit_height();  // wrapping depends on the width
}

}  // namespace kelto
