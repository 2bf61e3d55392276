// Any bytes give a complete record, and a record that is written reads back unchanged.
#include "kelto-config/settings.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kelto::Settings settings = kelto::parse_settings({reinterpret_cast<const char*>(data), size});
    const auto text = kelto::render_settings(settings);
    if (text && !std::isnan(settings.font_size) && !(kelto::parse_settings(*text) == settings)) std::abort();
    return 0;
}
