#pragma once
// A file written piece by piece as a download or an archive entry arrives.

#include "kelto-platform/error.hpp"

#include <filesystem>
#include <memory>
#include <string_view>

namespace kelto {

class FileSink {
public:
    enum class Mode { Truncate, Append };
    // Truncate creates or empties the file; Append opens an existing file at its end.
    static Result<FileSink> open(const std::filesystem::path& path, Mode mode);
    FileSink(FileSink&&) noexcept;
    FileSink& operator=(FileSink&&) noexcept;
    ~FileSink();

    Status write(std::string_view bytes);
    // Flushes and closes; the error of either step.
    Status close();

private:
    struct Impl;
    explicit FileSink(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelto
