#pragma once
// Unpacks the downloaded llama.cpp build: the server and its shared libraries, flat, into one
// folder.

#include "kelto-platform/error.hpp"

#include <filesystem>
#include <string_view>

namespace kelto {

// The file name, lower-cased, names the server ("llama-server", "llama-server.exe" on Windows) or
// a shared library (".so" and versioned ".so.N" on Linux, ".dll" on Windows).
bool is_runtime_file(std::string_view lower_file_name);
bool is_server_file(std::string_view lower_file_name);

// Writes every runtime file of the zip archive into `dest` (which must exist) under its stored
// file name, whatever folders the entry names; the server is made executable. Refuses the whole
// archive when an entry has an absolute name (a root or a drive), a ".." component, a ":" or a
// reserved device name ("nul", "com1") in any part, is a link or is encrypted; the
// zip reader's errors (damaged archive, unsupported method) end it too. Deletes the archive after
// a full pass and returns the server's path.
Result<std::filesystem::path> extract_runtime_zip(const std::filesystem::path& archive, const std::filesystem::path& dest);

}  // namespace kelto
