#pragma once
// Taking a library's functions by name, for the libraries opened on first use outside Windows
// (curl_library.cpp, zip_library.cpp).

#if !defined(_WIN32)
#include <dlfcn.h>

namespace kelto {

// Fills `slot` with the library's function of that name; false when it lacks one.
template <class Function>
bool bind_symbol(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

}  // namespace kelto
#endif
