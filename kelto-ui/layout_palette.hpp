#pragma once
// The colours the root layout paints with.

#include <QColor>

namespace kelto::layout_palette {

inline const QColor window_background{0x0b, 0x0e, 0x14};
inline const QColor main_text{0xe6, 0xed, 0xf3};
inline const QColor bar_background{0x0f, 0x13, 0x1a};  // rail, tab strip, status bar
inline const QColor divider{0x1d, 0x22, 0x2e};         // every 1 px border
inline const QColor side_panel_background{0x10, 0x14, 0x1c};
inline const QColor muted_text{0x7d, 0x85, 0x90};
inline const QColor status_text{0x9b, 0xa3, 0xb0};
inline const QColor accent{0x7c, 0x9c, 0xff};
inline const QColor error_message{0xf8, 0x51, 0x49};
inline const QColor normal_message{0x3f, 0xb9, 0x50};

}  // namespace kelto::layout_palette
