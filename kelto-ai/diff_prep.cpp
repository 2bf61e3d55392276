/*
 * Turns a raw git diff into prompt text of limited size. The diff is first brought to plain "\n"
 * lines, then sliced into sections at its file headers; a section is dropped as binary or noise,
 * or kept, and the kept ones are appended in order until the byte budget runs out. Sections are
 * views into the normalised copy, which therefore has to live until the text is built. The list of
 * skipped files comes first in the text and uses up budget as well.
 */
#include "kelto-ai/diff_prep.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <algorithm>
#include <array>

namespace kelto {
namespace {

constexpr std::string_view kDiffHeader = "diff --git ";

// Compared with a lowercased file name, so entries must be lowercase: "Cargo.lock" is found
// through "cargo.lock".
constexpr std::array<std::string_view, 9> kLockFiles = {
    "package-lock.json", "yarn.lock",     "pnpm-lock.yaml", "bun.lock",     "bun.lockb",
    "cargo.lock",        "poetry.lock",   "composer.lock",  "gemfile.lock",
};

constexpr std::array<std::string_view, 16> kNoiseSuffixes = {
    ".min.js", ".min.css", ".map", ".svg", ".png",  ".jpg", ".jpeg", ".webp",
    ".ico",    ".woff",    ".woff2", ".ttf", ".eot", ".exe", ".dll",  ".pdf",
};

// The diff with every "\r\n" turned into "\n" and a last line closed by "\n", so that each
// section is a plain slice of it.
std::string normalized_lines(std::string_view diff) {
    std::string out;
    out.reserve(diff.size() + 1);
    std::size_t start = 0;
    while (start < diff.size()) {
        auto end = diff.find('\n', start);
        const bool has_newline = end != std::string_view::npos;
        if (!has_newline) end = diff.size();
        auto line = diff.substr(start, end - start);
        // A "\r" is dropped only in front of a real "\n": "a\r\nb" becomes "a\nb\n", while a lone
        // "\r" at the very end of the diff stays.
        if (has_newline && line.ends_with('\r')) line.remove_suffix(1);
        out.append(line);
        out += '\n';
        start = end + 1;
    }
    return out;
}

bool only_whitespace(std::string_view text) { return text::trim(text).empty(); }

std::string section_path(std::string_view section) {
    if (!section.starts_with(kDiffHeader)) return {};
    auto line = section.substr(0, section.find('\n'));
    line.remove_prefix(kDiffHeader.size());
    // The last " b/" is taken, so a rename yields its new path: "diff --git a/old.c b/new.c" gives
    // "new.c".
    const auto at = line.rfind(" b/");
    if (at == std::string_view::npos) return {};
    return std::string(text::trim(line.substr(at + 3)));
}

bool is_binary(std::string_view section) {
    if (section.find("GIT binary patch") != std::string_view::npos) return true;
    return section.find("Binary files ") != std::string_view::npos && section.find(" differ") != std::string_view::npos;
}

bool is_noise(std::string_view path) {
    const std::string lower = ascii_lowercase(path);
    const auto slash = lower.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(slash + 1);
    if (std::find(kLockFiles.begin(), kLockFiles.end(), name) != kLockFiles.end()) return true;
    return std::any_of(kNoiseSuffixes.begin(), kNoiseSuffixes.end(), [&](std::string_view s) { return lower.ends_with(s); });
}

}  // namespace

PreparedDiff prepare_diff_for_prompt(std::string_view diff, std::size_t budget) {
    const std::string lines = normalized_lines(diff);
    const std::string_view all(lines);

    // Sections: a "diff --git " line opens one, unless the current one is still empty.
    std::vector<std::string_view> sections;
    std::size_t section_start = 0;
    for (std::size_t pos = 0; pos < all.size();) {
        if (pos > section_start && all.substr(pos).starts_with(kDiffHeader)) {
            sections.push_back(all.substr(section_start, pos - section_start));
            section_start = pos;
        }
        // A newline is always found, since the normalised text ends with one; without it, npos + 1
        // would wrap to 0 and the loop would start over.
        pos = all.find('\n', pos) + 1;
    }
    if (const auto last = all.substr(section_start); !only_whitespace(last)) sections.push_back(last);

    PreparedDiff result;
    std::vector<std::string_view> included;
    for (const auto section : sections) {
        std::string path = section_path(section);
        if (is_binary(section)) {
            if (!path.empty()) result.skipped.push_back(std::move(path));
            continue;
        }
        // Text with no recognised header, such as the plain list of untracked files, is kept but
        // has no path to report.
        if (path.empty()) {
            included.push_back(section);
            continue;
        }
        if (is_noise(path)) {
            result.skipped.push_back(std::move(path));
        } else {
            included.push_back(section);
            // Noted before the budget is applied, so a path can be listed although its section is
            // later cut or left out.
            result.files.push_back(std::move(path));
        }
    }

    std::string out;
    if (!result.skipped.empty()) {
        out += "[Skipped noisy/binary files: ";
        for (std::size_t i = 0; i < result.skipped.size(); ++i) {
            if (i > 0) out += ", ";
            out += result.skipped[i];
        }
        out += "]\n\n";
    }
    for (const auto section : included) {
        const std::size_t used = out.size();
        if (used >= budget) {
            result.truncated = true;
            break;
        }
        const std::size_t room = budget - used;
        if (section.size() <= room) {
            out.append(section);
            if (!out.ends_with('\n')) out += '\n';
            continue;
        }
        // Here cut is less than section.size(), so section[cut] is in bounds. Stepping back over
        // continuation bytes keeps a character whole: with room 5 and a two-byte character at
        // bytes 4 and 5, cut becomes 4. The text then ends before the last newline in that part,
        // if it has one, and the marker comes on top of the budget.
        std::size_t cut = room;
        while (cut > 0 && is_utf8_continuation(section[cut])) --cut;
        const auto part = section.substr(0, cut);
        const auto newline = part.rfind('\n');
        out.append(newline == std::string_view::npos ? part : part.substr(0, newline));
        out.append(kDiffTruncationMarker);
        result.truncated = true;
        break;
    }
    result.text = std::string(text::trim(out));
    return result;
}

}  // namespace kelto
