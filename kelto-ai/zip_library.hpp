#pragma once
// libzip's entry points, reached through one table. Outside Windows the library is opened on first
// use (a runtime download), privately: it and its compression and crypto libraries stay out of the
// program's start-up and out of the symbol lookups that every later library load walks through.

#include "kelto-platform/error.hpp"

#include <zip.h>

namespace kelto {

struct ZipApi {
    decltype(&zip_error_init) error_init;
    decltype(&zip_error_fini) error_fini;
    decltype(&zip_error_strerror) error_strerror;
    decltype(&zip_source_filep_create) source_filep_create;
    decltype(&zip_source_free) source_free;
    decltype(&zip_open_from_source) open_from_source;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_stat_init) stat_init;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_strerror) archive_strerror;
    decltype(&zip_file_get_external_attributes) file_get_external_attributes;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) file_read;
    decltype(&zip_file_strerror) file_strerror;
    decltype(&zip_fclose) file_close;
    decltype(&zip_discard) discard;
};

// The table, the library opened once; an error when it cannot be opened.
Result<const ZipApi*> zip_api();

}  // namespace kelto
