#pragma once
// A section header: an upper-case title in the small semibold muted style at the left, optional
// widgets (counts, buttons) at the right, and a 1 px divider below.

#include "kelto-kit/surface.hpp"

#include <QString>

class QHBoxLayout;

namespace kelto {

class ElidedLabel;

class SectionHeader : public Surface {
public:
    explicit SectionHeader(const QString& title, QWidget* parent = nullptr);

    void set_title(const QString& title);
    QString title() const;
    // Appends a widget to the right-hand group.
    void add_trailing(QWidget* widget);
    // Padding around the content (default 0.75 rem left and right, 36 px tall).
    void set_padding(int horizontal, int height);

private:
    ElidedLabel* title_;
    QHBoxLayout* layout_;
};

}  // namespace kelto
