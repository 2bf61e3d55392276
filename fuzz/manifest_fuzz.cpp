// Any bytes are stripped of comments and read as a manifest without crashing.
#include "kelto-config/workspace.hpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)kelto::parse_workspace_manifest(kelto::strip_jsonc({reinterpret_cast<const char*>(data), size}));
    return 0;
}
