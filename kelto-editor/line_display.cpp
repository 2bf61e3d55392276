/*
 * Turns UTF-8 bytes into the UTF-16 text that is drawn, with a map from each code unit back to its
 * byte. Both display_line and character_count step through the bytes with decode and move on by
 * one byte when it returns 0, so they agree on what one character is. Lookups in the finished line
 * rely on the map's offsets never decreasing.
 */
#include "kelto-editor/line_display.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kelto {

namespace {

// Length of the valid UTF-8 sequence at the start of bytes and its code point; 0 if invalid.
std::size_t decode(std::string_view bytes, char32_t& code_point) {
    // The first byte is read unchecked, so bytes must not be empty.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    // 0x80 to 0xC1 cannot lead: they are continuation bytes or start overlong two-byte forms, so
    // the overlong test below skips length 2.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || bytes.size() < length) {
        return 0;
    }
    // Keeps the lead's payload bits: for E2 82 AC the mask is 0x0F, and value goes 0x2, 0x82,
    // 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    code_point = value;
    return length;
}

// The visible stand-in for a character a layout would hide or break on; 0 when it draws itself.
char16_t stand_in(char32_t c) {
    if (c < 0x20 && c != '\t') {
        return static_cast<char16_t>(0x2400 + c);  // control pictures: NUL, CR, ...
    }
    if (c == 0x7F) {
        return 0x2421;
    }
    if (c >= 0x80 && c < 0xA0) {
        return 0x2426;
    }
    if (c == 0x2028) {
        return 0x21B5;
    }
    if (c == 0x2029) {
        return 0x00B6;
    }
    return 0;
}

}  // namespace

int DisplayLine::unit_of_byte(std::size_t byte) const {
    // An offset inside a character finds the next one: with offsets {0, 2, 3}, byte 1 gives unit
    // 1. Offsets past the end are clamped to the text's size.
    auto at = std::lower_bound(byte_of_unit.begin(), byte_of_unit.end(), byte);
    return static_cast<int>(std::min<std::ptrdiff_t>(at - byte_of_unit.begin(), text.size()));
}

DisplayLine display_line(std::string_view bytes) {
    DisplayLine line;
    line.text.reserve(static_cast<qsizetype>(bytes.size()));
    line.byte_of_unit.reserve(bytes.size() + 1);
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t c = 0xFFFD;
        std::size_t length = decode(bytes.substr(at), c);
        // Only one byte is skipped, so a cut-off E2 82 shows as two U+FFFD.
        if (length == 0) {
            c = 0xFFFD;
            length = 1;
        }
        if (char16_t visible = stand_in(c)) {
            line.control_units.push_back(static_cast<int>(line.text.size()));
            line.text.append(QChar(visible));
            line.byte_of_unit.push_back(static_cast<std::uint32_t>(at));
        } else if (c >= 0x10000) {
            line.text.append(QChar(QChar::highSurrogate(c)));
            line.text.append(QChar(QChar::lowSurrogate(c)));
            // Both surrogates share the offset, keeping the map parallel to text.
            line.byte_of_unit.push_back(static_cast<std::uint32_t>(at));
            line.byte_of_unit.push_back(static_cast<std::uint32_t>(at));
        } else {
            line.text.append(QChar(static_cast<char16_t>(c)));
            line.byte_of_unit.push_back(static_cast<std::uint32_t>(at));
        }
        at += length;
    }
    line.byte_of_unit.push_back(static_cast<std::uint32_t>(bytes.size()));
    return line;
}

std::size_t character_count(std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < bytes.size(); ++count) {
        // Runs of ASCII, a character a byte, are counted eight bytes at a time.
        std::uint64_t word = 0;
        // The mask tests the top bit of all eight bytes at once; memcpy allows any alignment.
        while (at + sizeof word <= bytes.size() &&
               (std::memcpy(&word, bytes.data() + at, sizeof word), (word & 0x8080808080808080ULL) == 0)) {
            at += sizeof word;
            count += sizeof word;
        }
        // The word loop may have used up the bytes, and decode needs at least one.
        if (at == bytes.size()) {
            return count;
        }
        char32_t c = 0;
        std::size_t length = decode(bytes.substr(at), c);
        at += length == 0 ? 1 : length;
    }
    return count;
}

}  // namespace kelto
