#pragma once
// Names the calling thread for debuggers and process lists.

#include <string>

namespace kelto {

// Linux keeps the first 15 bytes of the name.
void set_current_thread_name(const std::string& name);

}  // namespace kelto
