/*
 * Fills one table of libcurl functions and hands out a pointer to it. On Windows the table points
 * at the functions the program is linked with; elsewhere each one is looked up by name in the
 * shared library. Both paths run curl_global_init before the table goes out, so a caller that got
 * the pointer can create handles at once.
 */
#include "kelto-ai/curl_library.hpp"

#include "kelto-ai/library_symbols.hpp"

#include <fmt/format.h>

namespace kelto {
namespace {

#if defined(_WIN32)

Result<const CurlApi*> open_curl() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    static const CurlApi api{&curl_easy_init,   &curl_easy_cleanup,  &curl_easy_reset,
                             &curl_easy_setopt, &curl_easy_getinfo,  &curl_easy_perform,
                             &curl_easy_strerror, &curl_slist_append, &curl_slist_free_all};
    return &api;
}

#else

constexpr const char* kCurlLibrary = "libcurl.so.4";

Result<const CurlApi*> open_curl() {
    // Handles may live until the end of the process.
    void* library = KELTO_TRY(open_library(kCurlLibrary));
    static CurlApi api;
    decltype(&curl_global_init) global_init = nullptr;
    // The chain stops at the first name that is missing, and the half-filled table then never
    // leaves this function.
    const bool bound = bind_symbol(library, "curl_global_init", global_init) &&
                       bind_symbol(library, "curl_easy_init", api.easy_init) &&
                       bind_symbol(library, "curl_easy_cleanup", api.easy_cleanup) &&
                       bind_symbol(library, "curl_easy_reset", api.easy_reset) &&
                       bind_symbol(library, "curl_easy_setopt", api.easy_setopt) &&
                       bind_symbol(library, "curl_easy_getinfo", api.easy_getinfo) &&
                       bind_symbol(library, "curl_easy_perform", api.easy_perform) &&
                       bind_symbol(library, "curl_easy_strerror", api.easy_strerror) &&
                       bind_symbol(library, "curl_slist_append", api.slist_append) &&
                       bind_symbol(library, "curl_slist_free_all", api.slist_free_all);
    if (!bound) return fail(fmt::format("{} lacks a function the HTTP client needs", kCurlLibrary));
    global_init(CURL_GLOBAL_DEFAULT);
    return &api;
}

#endif

}  // namespace

Result<const CurlApi*> curl_api() {
    // The language runs this initialiser once even when threads race here. A failure is kept too:
    // later calls get the same error without another try.
    static const Result<const CurlApi*> api = open_curl();
    return api;
}

}  // namespace kelto
