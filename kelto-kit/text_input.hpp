#pragma once
// Single-line text input. `changed` fires for the user's edits only (typing, pasting, cutting,
// undo, the clear button), never for set_value. Enter fires `entered`, with `secondary` set
// when the secondary modifier (Ctrl) was held. A clear button shows while the input holds text.

#include <QColor>
#include <QLineEdit>
#include <QString>

namespace kelto {

enum class InputSize { ExtraSmall, Small, Default };

class TextInput : public QLineEdit {
    Q_OBJECT
public:
    explicit TextInput(const QString& placeholder = {}, QWidget* parent = nullptr);

    QString value() const { return text(); }
    void set_value(const QString& value);  // no change event
    void set_placeholder(const QString& placeholder) { setPlaceholderText(placeholder); }
    void set_input_size(InputSize size);
    void focus() { setFocus(Qt::OtherFocusReason); }
    // Makes the input opaque where it lies on a plain `backdrop`: it paints that colour into its
    // rounded corners itself, so that its repaints (one per keystroke) leave what lies beneath alone.
    void set_backdrop(const QColor& backdrop);

signals:
    void changed(const QString& value);
    void entered(bool secondary);
    void focused();
    void blurred();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QColor backdrop_;  // none: the input's corners show what lies beneath
};

}  // namespace kelto
