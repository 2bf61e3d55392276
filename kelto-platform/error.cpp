/*
 * Builds errors from system codes and joins an error's texts into one line.
 */
#include "kelto-platform/error.hpp"

#include <cerrno>

namespace kelto {

Error Error::from_errno(int code) { return from_error_code(std::error_code(code, std::generic_category())); }

Error Error::from_error_code(const std::error_code& code) { return Error(code.message()); }

std::string Error::full_text() const {
    std::string text;
    // Backwards, since the cause is stored first: "disk full", then "Save failed" gives "Save
    // failed: disk full".
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
        if (!text.empty()) text += ": ";
        text += *it;
    }
    return text;
}

}  // namespace kelto
