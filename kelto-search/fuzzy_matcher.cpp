#include "kelto-search/fuzzy_matcher.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace kelto {
namespace {

enum CharClass : std::uint8_t { White, Delimiter, NonWord, Lower, Upper, Letter, Number };

constexpr int score_match = 16;
constexpr int gap_start = 3;
constexpr int gap_extension = 1;
constexpr int bonus_boundary = 8;            // a word starting after ".", "-", "_" and the like
constexpr int bonus_boundary_white = 9;      // a word starting after white space
constexpr int bonus_boundary_delimiter = 10; // a path component starting after "/" or "\"
constexpr int bonus_non_word = 8;            // the separator itself
constexpr int bonus_camel = 7;               // "fileName", "file2"
constexpr int bonus_consecutive = 4;
constexpr int first_char_multiplier = 2;
constexpr std::int32_t unreachable = -100'000'000;

constexpr CharClass ascii_class(unsigned char c) {
    if (c >= 'a' && c <= 'z') return Lower;
    if (c >= 'A' && c <= 'Z') return Upper;
    if (c >= '0' && c <= '9') return Number;
    if (c == '/' || c == '\\') return Delimiter;
    if (c == ' ' || (c >= '\t' && c <= '\r')) return White;
    return NonWord;
}

CharClass unicode_class(char32_t c) {
    if (c < 0x80) return ascii_class(static_cast<unsigned char>(c));
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU: return Upper;
    case UTF8PROC_CATEGORY_LL: return Lower;
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME: return Letter;
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return Number;
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return White;
    default: return NonWord;
    }
}

constexpr int bonus_for(CharClass previous, CharClass current) {
    if (current >= Lower) {
        switch (previous) {
        case White: return bonus_boundary_white;
        case Delimiter: return bonus_boundary_delimiter;
        case NonWord: return bonus_boundary;
        default: break;
        }
        if ((previous == Lower && current == Upper) || (previous != Number && current == Number)) return bonus_camel;
        return 0;
    }
    return current == White ? bonus_boundary_white : bonus_non_word;
}

// Tables of the two functions above, looked up once per character of every matching text.
constexpr std::array<CharClass, 128> ascii_classes = [] {
    std::array<CharClass, 128> table{};
    for (unsigned c = 0; c < 128; ++c) table[c] = ascii_class(static_cast<unsigned char>(c));
    return table;
}();
constexpr std::array<std::array<std::int16_t, 7>, 7> bonuses_after = [] {
    std::array<std::array<std::int16_t, 7>, 7> table{};
    for (int previous = 0; previous < 7; ++previous)
        for (int current = 0; current < 7; ++current)
            table[previous][current] =
                static_cast<std::int16_t>(bonus_for(static_cast<CharClass>(previous), static_cast<CharClass>(current)));
    return table;
}();

// The bonus of a match at byte j of an ASCII text, from that byte's class and the one before's;
// found only where a pattern character matches, which is far cheaper than for every byte.
std::int16_t ascii_bonus(std::string_view text, std::size_t j) {
    const CharClass previous = j == 0 ? Delimiter : ascii_classes[static_cast<unsigned char>(text[j - 1])];
    return bonuses_after[previous][ascii_classes[static_cast<unsigned char>(text[j])]];
}

// The base letter of a letter carrying marks ("é" -> "e"); any other character is its own.
char32_t base_letter(char32_t c) {
    if (c < 0x80) return c;
    utf8proc_int32_t parts[8];
    int boundclass = 0;
    const auto count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), parts, 8, UTF8PROC_DECOMPOSE,
                                               &boundclass);
    if (count <= 1 || count > 8) return c;
    for (utf8proc_ssize_t i = 1; i < count; ++i) {
        const auto category = utf8proc_category(parts[i]);
        if (category != UTF8PROC_CATEGORY_MN && category != UTF8PROC_CATEGORY_MC && category != UTF8PROC_CATEGORY_ME)
            return c;  // e.g. a Hangul syllable: not a letter with marks
    }
    return static_cast<char32_t>(parts[0]);
}

char32_t to_lower(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

bool is_upper(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return utf8proc_isupper(static_cast<utf8proc_int32_t>(c));
}

bool is_ascii(std::string_view text) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

// Whether an ASCII pattern occurs in order in ASCII text folded as the atom folds it.
bool occurs_in_order(const std::u32string& pattern, const unsigned char* text, std::size_t size) {
    std::size_t pos = 0;
    for (const char32_t c : pattern) {
        const void* found = std::memchr(text + pos, static_cast<int>(c), size - pos);
        if (found == nullptr) return false;
        pos = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - text) + 1;
    }
    return true;
}

// A one-character atom's score against ASCII text folded as the atom folds it, or nullopt: its
// best place, found without the alignment's bookkeeping. A query's first keystroke scores nearly
// every text this way.
template <class Bonus>
std::optional<std::uint16_t> single_byte_score(const unsigned char* text, std::size_t size, char32_t c,
                                               const Bonus& bonus_at) {
    int best_bonus = -1;
    for (std::size_t pos = 0; pos < size; ++pos) {
        const void* found = std::memchr(text + pos, static_cast<int>(c), size - pos);
        if (found == nullptr) break;
        pos = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - text);
        best_bonus = std::max<int>(best_bonus, bonus_at(pos));
    }
    if (best_bonus < 0) return std::nullopt;
    return static_cast<std::uint16_t>(score_match + best_bonus * first_char_multiplier);
}

// The first place in [from, to] that holds `c`, or to + 1: memchr for bytes, which skips the
// stretches between a pattern character's few places in a path.
template <class Char>
std::size_t next_place(const Char* text, std::size_t from, std::size_t to, char32_t c) {
    if (from > to) return to + 1;
    if constexpr (sizeof(Char) == 1) {
        const void* found = std::memchr(text + from, static_cast<int>(c), to + 1 - from);
        return found ? static_cast<std::size_t>(static_cast<const Char*>(found) - text) : to + 1;
    } else {
        while (from <= to && text[from] != c) ++from;
        return from;
    }
}

// The last place before `end` that holds `c`, which the caller knows is there.
template <class Char>
std::size_t last_place(const Char* text, std::size_t end, char32_t c) {
#if defined(__GLIBC__)
    if constexpr (sizeof(Char) == 1)
        return static_cast<std::size_t>(static_cast<const Char*>(memrchr(text, static_cast<int>(c), end)) - text);
#endif
    do --end;
    while (text[end] != c);
    return end;
}

// For each pattern character, the earliest and the latest place it can take in any alignment
// (the greedy matches from the front and from the back); false when the pattern is not a
// subsequence of the text.
template <class Char>
bool alignment_bounds(const std::u32string& pattern, const Char* text, std::size_t size,
                      std::vector<std::size_t>& first, std::vector<std::size_t>& last) {
    first.resize(pattern.size());
    last.resize(pattern.size());
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i, ++pos) {
        if constexpr (sizeof(Char) == 1) {
            const void* found = std::memchr(text + pos, static_cast<int>(pattern[i]), size - pos);
            if (found == nullptr) return false;
            pos = static_cast<std::size_t>(static_cast<const Char*>(found) - text);
        } else {
            while (pos < size && text[pos] != pattern[i]) ++pos;
            if (pos == size) return false;
        }
        first[i] = pos;
    }
    // The forward pass found every character in order, so the backward one finds each again.
    std::size_t back = size;
    for (std::size_t i = pattern.size(); i-- > 0;) last[i] = back = last_place(text, back, pattern[i]);
    return true;
}

}  // namespace

std::uint64_t text_byte_set(std::string_view text) {
    static constexpr auto bits = [] {
        std::array<std::uint64_t, 256> table{};
        for (unsigned b = 0; b < 256; ++b) {
            unsigned bit;
            if (b >= 0x80) bit = 63;
            else if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') bit = (b | 0x20) - 'a';
            else if (b >= '0' && b <= '9') bit = 26 + (b - '0');
            else bit = 36 + b % 27;
            table[b] = std::uint64_t{1} << bit;
        }
        return table;
    }();
    std::uint64_t set = 0;
    for (const char c : text) set |= bits[static_cast<unsigned char>(c)];
    return set;
}

bool may_match_all(std::uint64_t text_bytes, std::span<const FuzzyAtom> atoms) {
    if (text_bytes & beyond_ascii_bit) return true;
    return std::all_of(atoms.begin(), atoms.end(), [&](const FuzzyAtom& atom) { return (atom.required_bytes() & ~text_bytes) == 0; });
}

std::vector<std::string> split_query_atoms(std::string_view query) {
    std::vector<std::string> atoms;
    std::string atom;
    for (std::size_t i = 0; i < query.size(); ++i) {
        if (query[i] == '\\' && i + 1 < query.size() && query[i + 1] == ' ') {
            atom += ' ';
            ++i;
        } else if (query[i] == ' ') {
            if (!atom.empty()) atoms.push_back(std::move(atom));
            atom.clear();
        } else {
            atom += query[i];
        }
    }
    if (!atom.empty()) atoms.push_back(std::move(atom));
    return atoms;
}

FuzzyAtom::FuzzyAtom(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c;
        pos += decode_utf8(text, pos, c);
        chars_.push_back(c);
        case_sensitive_ = case_sensitive_ || is_upper(c);
        normalize_ = normalize_ && base_letter(c) == c;
        ascii_ = ascii_ && c < 0x80;
    }
    if (!case_sensitive_)
        for (char32_t& c : chars_) c = to_lower(c);
    // An atom beyond ASCII may match other letters through normalisation: it requires nothing.
    if (ascii_) required_bytes_ = text_byte_set(text);
}

bool FuzzyAtom::narrows(const FuzzyAtom& wider) const {
    if (case_sensitive_ != wider.case_sensitive_ || normalize_ != wider.normalize_) return false;
    // Both fold the text alike and compare it with their own characters, folded alike too.
    auto next = wider.chars_.begin();
    for (const char32_t c : chars_)
        if (next != wider.chars_.end() && *next == c) ++next;
    return next == wider.chars_.end();
}

void FuzzyMatcher::prepare(std::string_view text) {
    text_ = text;
    lower_ready_ = false;
    bonuses_ready_ = false;
    ascii_ = is_ascii(text);
    if (ascii_) {
        size_ = text.size();
        return;
    }
    chars_.clear();
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c;
        pos += decode_utf8(text, pos, c);
        chars_.push_back(c);
    }
    size_ = chars_.size();
}

void FuzzyMatcher::compute_unicode_bonuses() {
    if (bonuses_ready_) return;
    bonuses_ready_ = true;
    bonuses_.resize(size_);
    CharClass previous = Delimiter;  // the start of the text counts as after a "/"
    for (std::size_t i = 0; i < size_; ++i) {
        const CharClass current = unicode_class(chars_[i]);
        bonuses_[i] = bonuses_after[previous][current];
        previous = current;
    }
}

const char32_t* FuzzyMatcher::folded_unicode_text(const FuzzyAtom& atom) {
    folded_.resize(size_);
    for (std::size_t i = 0; i < size_; ++i) {
        char32_t c = chars_[i];
        if (atom.normalize_) c = base_letter(c);
        if (!atom.case_sensitive_) c = to_lower(c);
        folded_[i] = c;
    }
    return folded_.data();
}

// The best alignment's score. Only places where a pattern character matches carry a score, so
// each row keeps just those: a match continues the run of the match right before it, or follows
// an earlier match across a gap (the best of those is kept as a running maximum).
template <class Char, class Bonus>
std::optional<std::uint16_t> FuzzyMatcher::score_prepared(const std::u32string& pattern, const Char* text,
                                                          const Bonus& bonus_at) {
    std::vector<Cell>& previous = previous_row_;
    std::vector<Cell>& current = current_row_;
    previous.clear();
    for (std::size_t j = first_[0]; j <= last_[0]; j = next_place(text, j + 1, last_[0], pattern[0]))
        previous.push_back({static_cast<std::int32_t>(j), score_match + bonus_at(j) * first_char_multiplier, bonus_at(j)});

    for (std::size_t i = 1; i < pattern.size() && !previous.empty(); ++i) {
        current.clear();
        std::size_t before = 0;                  // previous cells at least two places back are used up to here
        std::int32_t best_gapped = unreachable;  // their best score plus gap_extension per place
        for (std::size_t j = first_[i]; j <= last_[i]; j = next_place(text, j + 1, last_[i], pattern[i])) {
            const auto pos = static_cast<std::int32_t>(j);
            for (; before < previous.size() && previous[before].pos + 2 <= pos; ++before)
                best_gapped = std::max(best_gapped, previous[before].score + gap_extension * previous[before].pos);
            const std::int16_t bonus = bonus_at(j);
            std::int32_t best = unreachable;
            std::int16_t run = bonus;
            if (before < previous.size() && previous[before].pos + 1 == pos) {
                run = std::max<std::int16_t>({previous[before].run, bonus, bonus_consecutive});
                best = previous[before].score + score_match + run;
            }
            if (best_gapped > unreachable) {
                // A gap of g places costs gap_start + gap_extension * (g - 1).
                const std::int32_t gapped =
                    best_gapped - gap_extension * (pos - 2) - gap_start + score_match + bonus;
                if (gapped > best) {
                    best = gapped;
                    run = bonus;
                }
            }
            if (best > unreachable) current.push_back({pos, best, run});
        }
        std::swap(previous, current);
    }
    if (previous.empty()) return std::nullopt;
    std::int32_t best = unreachable;
    for (const Cell& cell : previous) best = std::max(best, cell.score);
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(best, 0, 0xFFFF));
}

const unsigned char* FuzzyMatcher::ascii_text(const FuzzyAtom& atom) {
    if (atom.case_sensitive_) return reinterpret_cast<const unsigned char*>(text_.data());
    if (!lower_ready_) {
        if (lower_.size() < size_) lower_.resize(size_);
        ascii_lowercase_into(text_, lower_.data());
        lower_ready_ = true;
    }
    return reinterpret_cast<const unsigned char*>(lower_.data());
}

std::optional<std::uint16_t> FuzzyMatcher::score_atom(const FuzzyAtom& atom) {
    if (ascii_) {
        if (!atom.ascii_) return std::nullopt;
        const unsigned char* text = ascii_text(atom);
        const auto bonus_at = [this](std::size_t j) { return ascii_bonus(text_, j); };
        if (atom.chars_.size() == 1) return single_byte_score(text, size_, atom.chars_[0], bonus_at);
        if (!alignment_bounds(atom.chars_, text, size_, first_, last_)) return std::nullopt;
        return score_prepared(atom.chars_, text, bonus_at);
    }
    const char32_t* text = folded_unicode_text(atom);
    if (!alignment_bounds(atom.chars_, text, size_, first_, last_)) return std::nullopt;
    compute_unicode_bonuses();
    return score_prepared(atom.chars_, text, [this](std::size_t j) { return bonuses_[j]; });
}

std::optional<std::uint16_t> FuzzyMatcher::score(const FuzzyAtom& atom, std::string_view text) {
    prepare(text);
    if (atom.chars_.empty()) return 0;
    return score_atom(atom);
}

std::optional<std::uint32_t> FuzzyMatcher::score_all(std::span<const FuzzyAtom> atoms, std::string_view text) {
    prepare(text);
    // Most texts fail an atom: in ASCII text, an in-order test of every atom comes before any
    // scoring (a lone atom's scoring starts with that test). Other text may match through case
    // or normalisation and is scored at once.
    if (ascii_ && atoms.size() > 1 && !std::all_of(atoms.begin(), atoms.end(), [&](const FuzzyAtom& atom) {
            return atom.ascii_ && occurs_in_order(atom.chars_, ascii_text(atom), size_);
        }))
        return std::nullopt;
    std::uint32_t total = 0;
    for (const FuzzyAtom& atom : atoms) {
        if (atom.chars_.empty()) continue;
        const auto score = score_atom(atom);
        if (!score) return std::nullopt;
        total += *score;
    }
    return total;
}

}  // namespace kelto
