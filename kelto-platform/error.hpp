#pragma once
// Errors are values: a cause plus the context texts added on the way out. The view shows only
// the outermost text, behind a fixed prefix.

#include <expected>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kelto {

class Error {
public:
    explicit Error(std::string cause) { chain_.push_back(std::move(cause)); }

    static Error from_errno(int code);
    static Error from_error_code(const std::error_code& code);

    // Adds a text that explains the failure one level further out.
    Error& context(std::string text) & {
        chain_.push_back(std::move(text));
        return *this;
    }
    Error&& context(std::string text) && { return std::move(context(std::move(text))); }

    // The text the view shows after its prefix ("Save failed: {}").
    const std::string& outermost() const { return chain_.back(); }
    // The innermost cause, as the failing call reported it.
    const std::string& cause() const { return chain_.front(); }
    // Every text, outermost first, joined with ": " (for logs).
    std::string full_text() const;

private:
    std::vector<std::string> chain_;  // innermost first
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string cause) { return std::unexpected(Error(std::move(cause))); }
inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

// Adds a context text to the error of a failed result; a success passes through.
template <class T>
std::expected<T, Error> with_context(std::expected<T, Error> result, std::string text) {
    if (!result) result.error().context(std::move(text));
    return result;
}

}  // namespace kelto

// Unwraps a Result or returns its error from the enclosing function (GNU statement expression).
#define KELTO_TRY(expr)                                                           \
    ({                                                                            \
        auto kelto_try_result_ = (expr);                                          \
        if (!kelto_try_result_) return std::unexpected(std::move(kelto_try_result_).error()); \
        std::move(*kelto_try_result_);                                            \
    })

// Returns the error of a failed Status from the enclosing function.
#define KELTO_CHECK(expr)                                                         \
    do {                                                                          \
        if (auto kelto_check_result_ = (expr); !kelto_check_result_)              \
            return std::unexpected(std::move(kelto_check_result_).error());       \
    } while (false)
