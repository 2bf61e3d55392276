#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include "kelto-platform/error.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace kelto {

// The file's bytes; the error carries the operating system's message.
Result<std::string> read_file(const std::filesystem::path& path);

// Replaces the file's content so that a crash or a full disk leaves either the old or the new
// content whole: a temporary file in the same folder is written, flushed and renamed over the
// target. When the target is a symbolic link, the file it points to is replaced.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder with every missing parent; an existing folder is no error.
Status create_directories(const std::filesystem::path& dir);

}  // namespace kelto
