#include "kelto-documents/document.hpp"

#include "kelto-documents/language.hpp"
#include "kelto-platform/files.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

namespace kelto {
namespace fs = std::filesystem;

namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

Error too_large(const std::string& shown) {
    return Error(fmt::format("file {} exceeds {} MB editor limit", shown, kDocumentSizeLimit / (1024 * 1024)));
}

// The size as the file system reports it; only a regular file has a size worth judging.
Result<std::uintmax_t> reported_size(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);  // follows links
    if (ec) return fail(Error::from_error_code(ec));
    if (!fs::is_regular_file(status)) return 0;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return fail(Error::from_error_code(ec));
    return size;
}

}  // namespace

Result<LoadedDocument> load_document(const fs::path& path) {
    const std::string shown = path_display(path);
    const std::uintmax_t size = KELTO_TRY(with_context(reported_size(path), fmt::format("failed to stat {}", shown)));
    if (size > kDocumentSizeLimit) return fail(too_large(shown));

    // The file may have grown since it was measured: the read stops one byte past the limit.
    BoundedRead read = KELTO_TRY(
        with_context(read_regular_file(path, kDocumentSizeLimit), fmt::format("failed to read {}", shown)));
    if (read.too_large) return fail(too_large(shown));
    const std::string& bytes = read.bytes;

    if (bytes.substr(0, kBinarySniffLength).find('\0') != std::string::npos)
        return fail(fmt::format("file {} appears to be binary", shown));
    if (const std::size_t valid = valid_utf8_prefix(bytes); valid != bytes.size())
        return fail(Error(fmt::format("invalid utf-8 sequence starting at byte {}", valid))
                        .context(fmt::format("file {} is not valid UTF-8", shown)));

    return LoadedDocument{
        .text = replace_all(bytes, "\r\n", "\n"),
        .crlf = bytes.find("\r\n") != std::string::npos,
        .language = detect_language(path),
    };
}

Status save_document(const fs::path& path, std::string_view text, bool crlf) {
    // With CRLF the text is converted as it stands: folding its "\r\n" first would turn a loaded
    // "\r\r\n" into "\r\n" on disk and lose the lone "\r".
    const std::string bytes = crlf ? replace_all(text, "\n", "\r\n") : replace_all(text, "\r\n", "\n");
    return with_context(write_file_atomically(path, bytes), fmt::format("failed to write {}", path_display(path)));
}

}  // namespace kelto
