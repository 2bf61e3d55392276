#pragma once
// What the settings card's buttons do to the settings and the texts its rows show.

#include "kelto-config/settings.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace kelto {

struct KeepAliveChoice {
    const char* id;
    const char* label;
    std::uint64_t secs;
};
inline constexpr std::array<KeepAliveChoice, 3> kKeepAliveChoices{{
    {"ka-15", "15s", 15},
    {"ka-30", "30s", 30},
    {"ka-120", "2m", 120},
}};

// The modes the card offers; OpenAiCompatible only comes from the settings file.
struct EngineChoice {
    const char* id;
    const char* label;
    BackendMode mode;
};
inline constexpr std::array<EngineChoice, 3> kEngineChoices{{
    {"eng-auto", "Auto", BackendMode::Auto},
    {"eng-ollama", "Ollama", BackendMode::Ollama},
    {"eng-standalone", "Standalone", BackendMode::ManagedSidecar},
}};

// One point smaller, but never less than 11 (so 8 becomes 11).
float font_size_decreased(float size);
// One point larger, but never more than 24 (so 30 becomes 24).
float font_size_increased(float size);

std::string font_size_text(float size);
std::string keep_alive_text(std::uint64_t secs);

}  // namespace kelto
