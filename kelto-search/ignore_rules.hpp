#pragma once
// The rules of one ignore file (".ignore", ".gitignore", "info/exclude") in git's pattern syntax:
// "#" comments, "!" re-inclusion, a trailing "/" for folders only, a "/" at the start or in the
// middle anchoring the pattern to the file's folder, "*", "?", "[...]" classes, "**" across
// folders and "\" escapes. Patterns are matched case-sensitively.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelto {

enum class IgnoreMatch : std::uint8_t { None, Ignore, Whitelist };

class IgnoreRules {
public:
    static IgnoreRules parse(std::string_view text);

    bool empty() const { return patterns_.empty(); }

    // The decision of the last line that matches. `rel_path` is "/"-separated and relative to the
    // folder of the ignore file; `name` is its last component.
    IgnoreMatch match(std::string_view rel_path, std::string_view name, bool is_dir) const;

private:
    enum class TokenKind : std::uint8_t { Literal, AnyChar, Star, AnyDirs, AnyAll, Class };
    struct Token {
        TokenKind kind;
        std::string text;          // Literal
        std::bitset<256> bytes;    // Class, already negated when the class was
    };
    struct Pattern {
        std::vector<Token> tokens;
        std::string prefix, suffix;  // literal text every match starts and ends with
        bool negated = false;
        bool dir_only = false;
        bool whole_path = false;     // anchored: matched against the relative path, else the name
    };
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Buckets = std::unordered_map<std::string, std::vector<std::uint32_t>, StringHash, std::equal_to<>>;

    static bool compile(std::string_view line, Pattern& out);
    static bool tokenize(std::string_view glob, std::vector<Token>& out);
    static bool match_tokens(const Token* token, const Token* end, std::string_view text);
    bool pattern_matches(const Pattern& pattern, std::string_view rel_path, std::string_view name, bool is_dir) const;
    void consider(const std::vector<std::uint32_t>& indices, bool is_dir, long& best) const;

    std::vector<Pattern> patterns_;
    Buckets exact_names_;    // plain names: the entry's name equals the key
    Buckets name_suffixes_;  // "*.ext": the entry's name ends with the key, which starts with "."
    // The first byte of each plain name and the byte after the "." of each suffix: most names
    // are told apart by these without hashing.
    std::bitset<256> name_starts_, suffix_starts_;
    std::vector<std::uint32_t> general_;
};

}  // namespace kelto
