#pragma once
// One window that shows every kit component in the theme, for review.

class QWidget;

namespace kelto {

QWidget* build_gallery();

}  // namespace kelto
