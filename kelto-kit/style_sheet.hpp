#pragma once
// The application-wide style sheet that gives stock Qt widgets the kit's dark look.

#include "kelto-kit/theme.hpp"

#include <QString>

namespace kelto {

QString kit_style_sheet(const Theme& theme);

}  // namespace kelto
