// Any output a program prints, cut anywhere, with resizes and scrolling in between: the emulator
// never crashes, and its snapshot always has one row per screen row with the cursor in one cell.
#include "kelto-terminal/emulator.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    kelto::TerminalEmulator emulator(static_cast<std::uint16_t>(4 + data[0] % 30), static_cast<std::uint16_t>(20 + data[1] % 100), 50,
                                     [](std::string_view) {});
    std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    // A 0xff byte ends a piece; the byte after it picks a resize or a scroll.
    while (!bytes.empty()) {
        const std::size_t cut = bytes.find('\xff');
        emulator.feed(bytes.substr(0, cut));
        if (cut == std::string_view::npos || cut + 1 >= bytes.size()) break;
        const auto op = static_cast<std::uint8_t>(bytes[cut + 1]);
        if (op & 1) emulator.resize(static_cast<std::uint16_t>(4 + op % 40), static_cast<std::uint16_t>(20 + op % 90));
        else emulator.scroll_by(static_cast<std::int8_t>(op));
        bytes.remove_prefix(cut + 2);
    }
    const kelto::TerminalSnapshot snap = emulator.snapshot(false);
    if (snap.rows.size() != snap.row_count) std::abort();
    int cursors = 0;
    for (const auto& row : snap.rows)
        for (const auto& span : row) cursors += span.is_cursor ? 1 : 0;
    if (cursors > 1) std::abort();
    (void)emulator.visible_text();
    return 0;
}
