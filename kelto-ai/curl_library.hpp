#pragma once
// libcurl's entry points, reached through one table. Outside Windows the library is opened on first
// use, privately: its two dozen dependencies stay out of the program's start-up and out of the
// symbol lookups that every later library load (Qt's plugins) walks through.

#include "kelto-platform/error.hpp"

#include <curl/curl.h>

namespace kelto {

struct CurlApi {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The table, the library opened and initialised once; an error when it cannot be opened.
Result<const CurlApi*> curl_api();

}  // namespace kelto
