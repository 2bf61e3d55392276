/*
 * Compiles the text of an ignore file into patterns and decides which of them, if any, settles the
 * fate of one path. Each usable line becomes a token list with flags and takes the next index, and
 * the matching pattern with the highest index wins. Plain names and "*.ext" patterns are filed
 * under their text so that a lookup finds them, while the others are run token by token against
 * the name or the path. Matching only reads what parsing built.
 */
#include "kelto-search/ignore_rules.hpp"

#include <cctype>

namespace kelto {
namespace {

// Removes trailing blanks unless the last one is escaped with a backslash.
std::string_view trim_trailing_blanks(std::string_view line) {
    while (!line.empty() && line.back() == ' ') {
        std::size_t backslashes = 0;
        for (std::size_t i = line.size() - 1; i > 0 && line[i - 1] == '\\'; --i) ++backslashes;
        if (backslashes % 2 == 1) break;
        line.remove_suffix(1);
    }
    return line;
}

// True when the text holds a "/" that is not escaped.
bool has_unescaped_slash(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the escaped byte; after a trailing backslash this passes the end and the loop
        // stops.
        if (text[i] == '\\') ++i;
        else if (text[i] == '/') return true;
    }
    return false;
}

// Adds to the bytes already set, so "[[:digit:]_]" holds the union. An unknown name returns false,
// which makes the whole pattern be dropped.
bool add_named_class(std::string_view name, std::bitset<256>& bytes) {
    int (*test)(int) = nullptr;
    if (name == "alnum") test = isalnum;
    else if (name == "alpha") test = isalpha;
    else if (name == "blank") test = isblank;
    else if (name == "cntrl") test = iscntrl;
    else if (name == "digit") test = isdigit;
    else if (name == "graph") test = isgraph;
    else if (name == "lower") test = islower;
    else if (name == "print") test = isprint;
    else if (name == "punct") test = ispunct;
    else if (name == "space") test = isspace;
    else if (name == "upper") test = isupper;
    else if (name == "xdigit") test = isxdigit;
    else return false;
    // Stops at 127, so a named class adds no byte beyond ASCII.
    for (int c = 0; c < 128; ++c)
        if (test(c)) bytes.set(static_cast<std::size_t>(c));
    return true;
}

// Parses the class whose "[" is at `pos`; on success `pos` ends after its "]".
bool parse_class(std::string_view glob, std::size_t& pos, std::bitset<256>& bytes) {
    std::size_t i = pos + 1;
    bool negated = false;
    if (i < glob.size() && (glob[i] == '!' || glob[i] == '^')) negated = true, ++i;
    bool first = true;
    // A "]" right after "[" or the negation sign is a member, not the end: "[]a]" holds "]" and
    // "a".
    while (i < glob.size() && (glob[i] != ']' || first)) {
        first = false;
        if (glob.substr(i).starts_with("[:")) {
            const std::size_t close = glob.find(":]", i + 2);
            if (close == std::string_view::npos || !add_named_class(glob.substr(i + 2, close - i - 2), bytes))
                return false;
            i = close + 2;
            continue;
        }
        if (glob[i] == '\\' && ++i == glob.size()) return false;
        auto low = static_cast<unsigned char>(glob[i++]);
        auto high = low;
        // A "-" just before the closing "]" is no range: "[a-]" holds "a" and "-".
        if (i + 1 < glob.size() && glob[i] == '-' && glob[i + 1] != ']') {
            ++i;
            if (glob[i] == '\\' && ++i == glob.size()) return false;
            high = static_cast<unsigned char>(glob[i++]);
        }
        // The counter is wider than a byte, so a range that ends at 255 still ends. A reversed
        // range such as "z-a" adds nothing.
        for (unsigned c = low; c <= high; ++c) bytes.set(c);
    }
    if (i >= glob.size()) return false;  // unclosed: the pattern never matches
    if (negated) bytes.flip();
    // Must come after the flip, which would otherwise let "[!a]" match "/" and cross into another
    // component.
    bytes.reset('/');
    pos = i + 1;
    return true;
}

}  // namespace

// Neighbouring plain and escaped bytes join into one Literal, so "a\*b" is the single token "a*b".
// Parsing relies on this to recognise a plain name by its token count. On false, `out` may be
// partly filled and the pattern must be discarded.
bool IgnoreRules::tokenize(std::string_view glob, std::vector<Token>& out) {
    const auto push_literal = [&](char c) {
        if (out.empty() || out.back().kind != TokenKind::Literal) out.push_back({TokenKind::Literal, {}, {}});
        out.back().text += c;
    };
    std::size_t i = 0;
    while (i < glob.size()) {
        const char c = glob[i];
        if (c == '\\') {
            if (i + 1 == glob.size()) return false;  // a lone trailing backslash never matches
            push_literal(glob[i + 1]);
            i += 2;
        } else if (c == '?') {
            out.push_back({TokenKind::AnyChar, {}, {}});
            ++i;
        } else if (c == '[') {
            Token token{TokenKind::Class, {}, {}};
            if (!parse_class(glob, i, token.bytes)) return false;
            out.push_back(std::move(token));
        } else if (c == '*') {
            std::size_t run = i;
            while (run < glob.size() && glob[run] == '*') ++run;
            // Two or more stars are special only when they fill a whole component; in "a**b" they
            // act as one "*".
            const bool starts_component = i == 0 || glob[i - 1] == '/';
            const bool ends_component = run == glob.size() || glob[run] == '/';
            if (run - i >= 2 && starts_component && ends_component) {
                if (run == glob.size()) {
                    out.push_back({TokenKind::AnyAll, {}, {}});
                    i = run;
                } else {
                    // "**/**/" matches what one "**/" does: a run of them is one token.
                    if (out.empty() || out.back().kind != TokenKind::AnyDirs) out.push_back({TokenKind::AnyDirs, {}, {}});
                    i = run + 1;
                }
            } else {
                out.push_back({TokenKind::Star, {}, {}});
                i = run;
            }
        } else {
            push_literal(c);
            ++i;
        }
    }
    return true;
}

// Returns false for lines that give no pattern: blank ones, comments and malformed globs. The
// markers are peeled off in a fixed order, as each test looks at what the earlier ones left.
bool IgnoreRules::compile(std::string_view line, Pattern& out) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_trailing_blanks(line);
    if (line.empty() || line.front() == '#') return false;
    if (line.front() == '!') {
        out.negated = true;
        line.remove_prefix(1);
    }
    if (line.ends_with('/')) {
        out.dir_only = true;
        line.remove_suffix(1);
    }
    // Tested after the trailing "/" is gone and before the leading one goes: "build/" still
    // matches by name at any depth, while "/build" is tied to the whole path.
    out.whole_path = has_unescaped_slash(line);
    if (line.starts_with('/')) line.remove_prefix(1);
    if (line.empty() || !tokenize(line, out.tokens)) return false;
    // Literal ends allow a cheap rejection before the tokens are run. They do not prove a match:
    // "aba" passes both tests for "ab*ba", but the two ends overlap and the tokens reject it.
    if (out.tokens.front().kind == TokenKind::Literal) out.prefix = out.tokens.front().text;
    if (out.tokens.back().kind == TokenKind::Literal) out.suffix = out.tokens.back().text;
    return true;
}

IgnoreRules IgnoreRules::parse(std::string_view text) {
    IgnoreRules rules;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // git skips a byte-order mark too
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

        Pattern pattern;
        if (!compile(line, pattern)) continue;
        // Skipped lines take no index, and each list below receives its indices in rising order,
        // which the backward searches in matching depend on.
        const auto index = static_cast<std::uint32_t>(rules.patterns_.size());
        const auto& tokens = pattern.tokens;
        if (!pattern.whole_path && tokens.size() == 1 && tokens[0].kind == TokenKind::Literal) {
            rules.exact_names_[tokens[0].text].push_back(index);
            rules.name_starts_.set(static_cast<unsigned char>(tokens[0].text[0]));
        } else if (!pattern.whole_path && tokens.size() == 2 && tokens[0].kind == TokenKind::Star &&
                   tokens[1].kind == TokenKind::Literal && tokens[1].text.starts_with('.')) {
            // Only suffixes that begin with a dot are filed here, because the lookup tries the
            // name's endings from each of its dots; "*_test" goes to the general list.
            rules.name_suffixes_[tokens[1].text].push_back(index);
            if (tokens[1].text.size() > 1) rules.suffix_starts_.set(static_cast<unsigned char>(tokens[1].text[1]));
            else rules.suffix_starts_.set();  // "*." ends the name with the dot itself
        } else {
            rules.general_.push_back(index);
        }
        rules.patterns_.push_back(std::move(pattern));
    }
    return rules;
}

// Matches without recursion, keeping two places to try again from: after the last "*" and after
// the last "**/". A "*" stays inside one component, so when the tokens after the last one fail it
// takes one byte more, unless it stands at a "/" (no "*" before it can do better there: the last
// "**/" moves on) or at the end (nothing before it can do better: no match). A "**/" covers whole
// components, so when the tokens after the last one fail it moves on to the next component, and
// no earlier wildcard can do better once it has run out. Time stays within text times pattern.
bool IgnoreRules::match_tokens(const Token* token, const Token* end, std::string_view text) {
    struct Restart {
        const Token* next = nullptr;  // the token after the wildcard; none while there is no wildcard
        std::size_t pos = 0;          // where the tokens after it were last tried
    };
    Restart star, any_dirs;
    std::size_t pos = 0;
    const auto try_again = [&] {
        if (star.next) {
            if (star.pos == text.size()) return false;
            if (text[star.pos] != '/') {
                token = star.next;
                // The star takes one more byte. For "a*c" on "abcc" the "c" is tried at 1, 2 and
                // 3, and only the last try also ends the text.
                pos = ++star.pos;
                return true;
            }
            star = {};
        }
        if (!any_dirs.next) return false;
        const std::size_t slash = text.find('/', any_dirs.pos);
        if (slash == std::string_view::npos) return false;
        token = any_dirs.next;
        pos = any_dirs.pos = slash + 1;
        return true;
    };
    for (;;) {
        bool matched = true;
        if (token == end) {
            // Running out of tokens with text left is a failure like any other, so an earlier
            // wildcard may still stretch.
            if (pos == text.size()) return true;
            matched = false;
        } else {
            switch (token->kind) {
            case TokenKind::Literal:
                matched = text.substr(pos).starts_with(token->text);
                pos += matched ? token->text.size() : 0;
                break;
            case TokenKind::AnyChar:
                matched = pos < text.size() && text[pos] != '/';
                pos += matched ? 1 : 0;
                break;
            case TokenKind::Class:
                matched = pos < text.size() && token->bytes.test(static_cast<unsigned char>(text[pos]));
                pos += matched ? 1 : 0;
                break;
            case TokenKind::AnyAll:
                return true;
            case TokenKind::Star:
                // A final "*" needs no retries: it takes the rest, even an empty one, provided
                // that holds no "/".
                if (token + 1 == end) {
                    if (text.find('/', pos) == std::string_view::npos) return true;
                    matched = false;
                } else {
                    star = {token + 1, pos};
                }
                break;
            case TokenKind::AnyDirs:
                any_dirs = {token + 1, pos};
                star = {};  // a "*" before it can do nothing it cannot
                break;
            }
        }
        if (matched) ++token;
        else if (!try_again()) return false;
    }
}

bool IgnoreRules::pattern_matches(const Pattern& pattern, std::string_view rel_path, std::string_view name,
                                  bool is_dir) const {
    // A folder pattern matches the folder's own entry only: "build/" does not match the file
    // "build/a.o".
    if (pattern.dir_only && !is_dir) return false;
    const std::string_view text = pattern.whole_path ? rel_path : name;
    if (!text.starts_with(pattern.prefix) || !text.ends_with(pattern.suffix)) return false;
    return match_tokens(pattern.tokens.data(), pattern.tokens.data() + pattern.tokens.size(), text);
}

// Raises `best` to the highest index in the list that applies, or leaves it alone. With the lines
// "out" and "!out/", a file "out" skips the second and is ignored by the first, while a folder
// takes the second.
void IgnoreRules::consider(const std::vector<std::uint32_t>& indices, bool is_dir, long& best) const {
    for (auto it = indices.rbegin(); it != indices.rend() && static_cast<long>(*it) > best; ++it) {
        if (patterns_[*it].dir_only && !is_dir) continue;
        best = static_cast<long>(*it);
        return;
    }
}

IgnoreMatch IgnoreRules::match(std::string_view rel_path, std::string_view name, bool is_dir) const {
    long best = -1;
    // Gives 0 past the end, so an empty name or one that ends in a dot can be tested without
    // reading outside it.
    const auto byte_at = [&](std::size_t i) { return i < name.size() ? static_cast<unsigned char>(name[i]) : 0; };
    if (name_starts_.test(byte_at(0)))
        if (const auto found = exact_names_.find(name); found != exact_names_.end()) consider(found->second, is_dir, best);
    if (!name_suffixes_.empty()) {
        // Each dot starts one candidate: "a.tar.gz" looks up ".tar.gz" and then ".gz", so a
        // pattern for either is found.
        for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
            if (!suffix_starts_.test(byte_at(dot + 1))) continue;
            if (const auto found = name_suffixes_.find(name.substr(dot)); found != name_suffixes_.end())
                consider(found->second, is_dir, best);
        }
    }
    // Goes last and from the back, so it stops as soon as the remaining patterns are older than
    // the best already found, and the costly token matching is often cut short.
    for (auto it = general_.rbegin(); it != general_.rend() && static_cast<long>(*it) > best; ++it) {
        if (pattern_matches(patterns_[*it], rel_path, name, is_dir)) {
            best = static_cast<long>(*it);
            break;
        }
    }
    if (best < 0) return IgnoreMatch::None;
    return patterns_[static_cast<std::size_t>(best)].negated ? IgnoreMatch::Whitelist : IgnoreMatch::Ignore;
}

}  // namespace kelto
