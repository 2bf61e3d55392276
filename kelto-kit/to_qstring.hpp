#pragma once
// Use for every UTF-8 text (a std::string, a view of one) that a widget shows: bytes that are not
// valid UTF-8 become U+FFFD each, the same everywhere.

#include <QString>

#include <string_view>

namespace kelto {

QString to_qstring(std::string_view utf8);

}  // namespace kelto
