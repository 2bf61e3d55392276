#pragma once
// One line of the buffer as the editor draws it: the bytes decoded to UTF-16 with a byte offset
// for every code unit, control characters (and U+2028/U+2029, which a text layout would break
// on) replaced by visible symbols, and each invalid byte shown as U+FFFD.

#include <cstdint>
#include <string_view>
#include <vector>

#include <QString>

namespace kelto {

struct DisplayLine {
    QString text;
    // Byte offset within the line of each code unit, plus one past the end.
    std::vector<std::uint32_t> byte_of_unit;
    // Code units that stand for a control character.
    std::vector<int> control_units;

    // The code unit at or after a byte offset.
    int unit_of_byte(std::size_t byte) const;
    std::size_t byte_of(int unit) const { return byte_of_unit[static_cast<std::size_t>(unit)]; }
};

DisplayLine display_line(std::string_view bytes);

// Number of characters (code points; an invalid byte counts as one) in bytes.
std::size_t character_count(std::string_view bytes);

}  // namespace kelto
