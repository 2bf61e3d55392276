#pragma once
// Small value types the main view holds: which overlay and which side panel are open, and the
// status-bar message.

#include <cstdint>
#include <string>

namespace kelto {

// One overlay at a time.
enum class OverlayKind : std::uint8_t { None = 0, QuickOpen = 1, CommandPalette = 2, TerminalFolderPicker = 3, Settings = 4 };

enum class SidebarTab : std::uint8_t { Explorer = 0, Search = 1, SourceControl = 2 };

struct StatusMessage {
    std::string text;
    bool status_is_error = false;
};

}  // namespace kelto
