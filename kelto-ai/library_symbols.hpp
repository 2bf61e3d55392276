#pragma once
// Opening a library and taking its functions by name, for the libraries opened on first use
// outside Windows (curl_library.cpp, zip_library.cpp).

#if !defined(_WIN32)
#include "kelto-platform/error.hpp"

#include <fmt/format.h>

#include <dlfcn.h>

namespace kelto {

// Opens the library privately and keeps it open for the life of the process, as the tables of
// its functions are kept.
inline Result<void*> open_library(const char* name) {
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) return fail(fmt::format("cannot load {}: {}", name, dlerror()));
    return library;
}

// Fills `slot` with the library's function of that name; false when it lacks one.
template <class Function>
bool bind_symbol(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

}  // namespace kelto
#endif
