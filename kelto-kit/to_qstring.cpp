/*
 * Converts by pointer and explicit length, so the view needs no terminating NUL.
 */
#include "kelto-kit/to_qstring.hpp"

namespace kelto {

QString to_qstring(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace kelto
