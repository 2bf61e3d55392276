#include "kelto-kit/text_input.hpp"

#include "kelto-kit/kit.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

namespace kelto {
namespace {

int height_for(InputSize size) {
    switch (size) {
    case InputSize::ExtraSmall: return 24;
    case InputSize::Small: return 28;
    case InputSize::Default: return 32;
    }
    return 32;
}

int font_for(InputSize size) { return size == InputSize::Default ? kTextSm : kTextXs; }

}  // namespace

TextInput::TextInput(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(placeholder);
    setClearButtonEnabled(true);  // with the kit's icon, from the kit's style
    connect(this, &QLineEdit::textEdited, this, &TextInput::changed);
    set_input_size(InputSize::Default);
}

void TextInput::set_value(const QString& value) {
    if (value != text()) setText(value);
}

void TextInput::set_backdrop(const QColor& backdrop) {
    backdrop_ = backdrop;
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop_.isValid());
    update();
}

void TextInput::set_input_size(InputSize size) {
    setFixedHeight(height_for(size));
    setFont(ui_font(font_for(size)));
}

void TextInput::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit entered(event->modifiers().testFlag(Qt::ControlModifier));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextInput::paintEvent(QPaintEvent* event) {
    if (backdrop_.isValid()) QPainter(this).fillRect(event->rect(), backdrop_);
    QLineEdit::paintEvent(event);
}

bool TextInput::event(QEvent* event) {
    const bool handled = QLineEdit::event(event);
    // The style sheet's polish marks an input with rounded corners see-through: marked again after.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent, backdrop_.isValid());
    return handled;
}

void TextInput::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The clear button's icon is drawn from its artwork when it first shows, with the first
    // character typed: drawn now instead, into the cache it is then taken from.
    const int icon_size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    (void)style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, this).pixmap(QSize(icon_size, icon_size), devicePixelRatioF());
    emit focused();
}

void TextInput::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit blurred();
}

}  // namespace kelto
