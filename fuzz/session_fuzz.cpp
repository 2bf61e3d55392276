// Any bytes give a complete state, and a state that is written reads back unchanged.
#include "kelto-config/session.hpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kelto::SessionState state = kelto::parse_session({reinterpret_cast<const char*>(data), size});
    if (!(kelto::parse_session(kelto::render_session(state)) == state)) std::abort();
    return 0;
}
