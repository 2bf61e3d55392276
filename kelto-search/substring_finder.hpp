#pragma once
// Finding one fixed byte string in many texts: the C library's memmem where there is one, the
// standard Boyer-Moore-Horspool searcher elsewhere.

#include <cstddef>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <functional>
#endif

namespace kelto {

class SubstringFinder {
public:
    explicit SubstringFinder(std::string needle);
    // The searcher refers to the needle in place.
    SubstringFinder(const SubstringFinder&) = delete;
    SubstringFinder& operator=(const SubstringFinder&) = delete;

    const std::string& needle() const { return needle_; }

    // Where the needle first occurs in `text`, or npos; the needle is not empty.
    std::size_t find(std::string_view text) const;

private:
    std::string needle_;
#ifdef _WIN32
    std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
#endif
};

}  // namespace kelto
