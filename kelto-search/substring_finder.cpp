/*
 * Holds two builds of one search: on Windows a searcher set up once in the constructor, elsewhere
 * a memmem call per text. Both report a byte offset.
 */
#include "kelto-search/substring_finder.hpp"

#ifdef _WIN32
#include <algorithm>
#else
#include <cstring>
#endif

namespace kelto {

#ifdef _WIN32

// The searcher's iterators point into needle_, since the parameter is already moved from; needle_
// must therefore be initialised first.
SubstringFinder::SubstringFinder(std::string needle)
    : needle_(std::move(needle)), searcher_(needle_.cbegin(), needle_.cend()) {}

std::size_t SubstringFinder::find(std::string_view text) const {
    const auto found = std::search(text.begin(), text.end(), searcher_);
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

#else

SubstringFinder::SubstringFinder(std::string needle) : needle_(std::move(needle)) {}

std::size_t SubstringFinder::find(std::string_view text) const {
    const void* found = memmem(text.data(), text.size(), needle_.data(), needle_.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

#endif

}  // namespace kelto
