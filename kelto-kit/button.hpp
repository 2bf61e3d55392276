#pragma once
// The kit's button: primary, secondary, danger or ghost; extra small, small or default; icon
// only, icon and label, or label. Its object name is its element id. A disabled or loading
// button ignores clicks, and no press on a button ever reaches the row or card around it.

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QTimer>

#include <optional>

namespace kelto {

enum class ButtonStyle { Primary, Secondary, Danger, Ghost };
enum class ButtonSize { ExtraSmall, Small, Default };

class Button : public QAbstractButton {
public:
    explicit Button(const QString& id, QWidget* parent = nullptr);

    // Each setter repaints only when the value changes, so a render may call them every frame.
    void set_label(const QString& label);
    void set_icon(const QString& asset_path);  // "icons/x.svg"; empty for none
    void set_icon_color(std::optional<QColor> color);  // default: the style's text colour
    void set_tooltip(const QString& text);
    void set_style(ButtonStyle style);
    void set_size(ButtonSize size);
    void set_disabled(bool disabled);
    void set_loading(bool loading);  // spinner in place of the icon; clicks ignored
    void set_selected(bool selected);

    const QString& label() const { return label_; }
    const QString& icon_path() const { return icon_path_; }
    ButtonStyle button_style() const { return style_; }
    ButtonSize button_size() const { return size_; }
    bool is_disabled() const { return disabled_; }
    bool is_loading() const { return loading_; }
    bool is_selected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh_enabled();
    void refresh_spinner();

    QString label_;
    QString icon_path_;
    std::optional<QColor> icon_color_;
    ButtonStyle style_ = ButtonStyle::Secondary;
    ButtonSize size_ = ButtonSize::Default;
    bool disabled_ = false;
    bool loading_ = false;
    bool selected_ = false;
    bool hovered_ = false;
    int spinner_angle_ = 0;
    QTimer spinner_timer_;
};

}  // namespace kelto
