/*
 * Converts between UTF-16 units and WTF-8, and from WTF-8 to displayable UTF-8. Paired surrogates
 * become one four-byte sequence and lone ones a three-byte form, which both readers must test for
 * before ordinary decoding, as the strict decoder would turn it into U+FFFD.
 */
#include "kelto-platform/wtf8.hpp"

#include "kelto-platform/utf8.hpp"

namespace kelto {
namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The three-byte form that valid UTF-8 never uses: a surrogate's.
bool starts_surrogate(std::string_view text, std::size_t pos) {
    return pos + 2 < text.size() && static_cast<unsigned char>(text[pos]) == 0xED &&
           (static_cast<unsigned char>(text[pos + 1]) & 0xE0) == 0xA0;
}

}  // namespace

void append_wtf8(std::string& out, std::wstring_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto unit = static_cast<char32_t>(units[i]);
        // Past the end, 0 stands in for the next unit, so a final high surrogate counts as
        // unpaired.
        const auto next = i + 1 < units.size() ? static_cast<char32_t>(units[i + 1]) : char32_t{0};
        if (is_high_surrogate(unit) && is_low_surrogate(next)) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else {
            append_utf8(out, unit);
        }
    }
}

std::wstring wide_from_wtf8(std::string_view text) {
    std::wstring units;
    // Enough for any input: no sequence yields more units than it has bytes.
    units.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c;
        if (starts_surrogate(text, pos)) {
            // ED A0 80 gives 0xD000 | 0x800 | 0 = 0xD800.
            c = 0xD000 | ((static_cast<unsigned char>(text[pos + 1]) & 0x3F) << 6) |
                (static_cast<unsigned char>(text[pos + 2]) & 0x3F);
            pos += 3;
        } else {
            pos += decode_utf8(text, pos, c);
        }
        if (c >= 0x10000) {
            units += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<wchar_t>(c);
        }
    }
    return units;
}

std::string utf8_from_wtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (starts_surrogate(text, pos)) {
            out += "\xEF\xBF\xBD";
            pos += 3;
        } else {
            // Copying byte by byte is enough, because ED is never a continuation byte and so
            // cannot match inside another sequence.
            out += text[pos++];
        }
    }
    return out;
}

}  // namespace kelto
