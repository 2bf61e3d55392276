#pragma once
// Fuzzy matching of one query atom against a file path.
//
// An atom matches when its characters occur in the text in the same order. The score rewards
// matches at the start of a path component (after "/" or "\" more than after white space, the
// start of the text counting as after a "/"), at word and case boundaries and in runs, and
// penalises the gaps between them. Case is smart per atom (an atom with an upper-case letter
// matches case-sensitively), and so is Unicode normalisation (an atom without letters that
// carry marks matches "é" by its base letter "e"; an atom with one matches exactly).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

// Splits a query at each space that no backslash precedes; "\ " puts a space into the atom.
// Atoms left empty are dropped; other white space does not split.
std::vector<std::string> split_query_atoms(std::string_view query);

// The kinds of bytes a text holds, as bits: each ASCII letter (either case), each digit, the other
// ASCII bytes in a few groups, and one bit for any byte beyond ASCII. A text can only match atoms
// whose required bits it holds, unless it holds bytes beyond ASCII, which may match through
// normalisation. Kept beside an index, it rules most texts out without reading them.
std::uint64_t text_byte_set(std::string_view text);
inline constexpr std::uint64_t beyond_ascii_bit = std::uint64_t{1} << 63;

class FuzzyAtom {
public:
    explicit FuzzyAtom(std::string_view text);

    // The bits of `text_byte_set` that every text this atom matches holds.
    std::uint64_t required_bytes() const { return required_bytes_; }

    // True when every text this atom matches, `wider` matches too: both follow the same case and
    // accent rules and `wider`'s characters occur in order among this atom's ("rd" within "readme").
    bool narrows(const FuzzyAtom& wider) const;

private:
    friend class FuzzyMatcher;
    std::u32string chars_;  // lower-cased when the atom ignores case
    bool case_sensitive_ = false;
    bool normalize_ = true;
    bool ascii_ = true;
    std::uint64_t required_bytes_ = 0;
};

// True when a text with these byte bits may match every atom.
bool may_match_all(std::uint64_t text_bytes, std::span<const FuzzyAtom> atoms);

// Holds the buffers reused from one text to the next; one per thread.
class FuzzyMatcher {
public:
    // The atom's score against the text, or nullopt when it does not match.
    std::optional<std::uint16_t> score(const FuzzyAtom& atom, std::string_view text);

    // The sum of the atoms' scores, or nullopt when any atom does not match.
    std::optional<std::uint32_t> score_all(std::span<const FuzzyAtom> atoms, std::string_view text);

private:
    void prepare(std::string_view text);
    void compute_unicode_bonuses();
    template <class Char, class Bonus>
    std::optional<std::uint16_t> score_prepared(const std::u32string& pattern, const Char* text, const Bonus& bonus_at);
    std::optional<std::uint16_t> score_atom(const FuzzyAtom& atom);
    const unsigned char* ascii_text(const FuzzyAtom& atom);
    const char32_t* folded_unicode_text(const FuzzyAtom& atom);

    std::string_view text_;
    bool ascii_ = true;
    std::size_t size_ = 0;
    std::string lower_;        // ASCII text, lower-cased; filled on first need
    bool lower_ready_ = false;
    std::u32string chars_;     // Unicode text, decoded
    std::u32string folded_;    // Unicode text as one atom compares it
    std::vector<std::uint8_t> classes_;
    std::vector<std::int16_t> bonuses_;  // Unicode text's, per character; ASCII text's are found as needed
    bool bonuses_ready_ = false;
    struct Cell {
        std::int32_t pos;
        std::int32_t score;
        std::int16_t run;  // the bonus carried along a run of consecutive matches
    };
    std::vector<Cell> previous_row_, current_row_;
    std::vector<std::size_t> first_, last_;  // per pattern character: the places it can take
};

}  // namespace kelto
