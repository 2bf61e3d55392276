/*
 * Fills one table of libzip function pointers and hands out its address. On Windows the table
 * takes the addresses of directly linked functions; elsewhere open_zip loads the shared library
 * and looks up each symbol by name. zip_api runs open_zip once and keeps its result for the rest
 * of the process.
 */
#include "kelto-ai/zip_library.hpp"

#include "kelto-ai/library_symbols.hpp"

#include <fmt/format.h>

namespace kelto {
namespace {

#if defined(_WIN32)

Result<const ZipApi*> open_zip() {
    // Values go to fields by position, so this list must follow the field order of ZipApi.
    static const ZipApi api{&zip_error_init,
                            &zip_error_fini,
                            &zip_error_strerror,
                            &zip_source_filep_create,
                            &zip_source_free,
                            &zip_open_from_source,
                            &zip_get_num_entries,
                            &zip_stat_init,
                            &zip_stat_index,
                            &zip_strerror,
                            &zip_file_get_external_attributes,
                            &zip_fopen_index,
                            &zip_fread,
                            &zip_file_strerror,
                            &zip_fclose,
                            &zip_discard};
    return &api;
}

#else

// The versioned name has to fit the zip.h used to compile, since ZipApi takes its function types
// from that header.
constexpr const char* kZipLibrary = "libzip.so.4";

Result<const ZipApi*> open_zip() {
    void* library = KELTO_TRY(open_library(kZipLibrary));
    // Static because callers keep the returned pointer after this function ends.
    static ZipApi api;
    // Stops at the first symbol that cannot be bound; the partly filled table is then not handed
    // out.
    const bool bound = bind_symbol(library, "zip_error_init", api.error_init) &&
                       bind_symbol(library, "zip_error_fini", api.error_fini) &&
                       bind_symbol(library, "zip_error_strerror", api.error_strerror) &&
                       bind_symbol(library, "zip_source_filep_create", api.source_filep_create) &&
                       bind_symbol(library, "zip_source_free", api.source_free) &&
                       bind_symbol(library, "zip_open_from_source", api.open_from_source) &&
                       bind_symbol(library, "zip_get_num_entries", api.get_num_entries) &&
                       bind_symbol(library, "zip_stat_init", api.stat_init) &&
                       bind_symbol(library, "zip_stat_index", api.stat_index) &&
                       bind_symbol(library, "zip_strerror", api.archive_strerror) &&
                       bind_symbol(library, "zip_file_get_external_attributes", api.file_get_external_attributes) &&
                       bind_symbol(library, "zip_fopen_index", api.fopen_index) &&
                       bind_symbol(library, "zip_fread", api.file_read) &&
                       bind_symbol(library, "zip_file_strerror", api.file_strerror) &&
                       bind_symbol(library, "zip_fclose", api.file_close) &&
                       bind_symbol(library, "zip_discard", api.discard);
    if (!bound) return fail(fmt::format("{} lacks a function the archive reader needs", kZipLibrary));
    return &api;
}

#endif

}  // namespace

Result<const ZipApi*> zip_api() {
    // Initialised once even when several threads call together. A failure is kept too, so later
    // calls return the same error without another try.
    static const Result<const ZipApi*> api = open_zip();
    return api;
}

}  // namespace kelto
