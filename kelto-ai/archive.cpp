/*
 * Reads a zip through libzip's functions, reached by way of a ZipApi table, and writes the server
 * and its shared libraries flat into one folder. Entries are handled one at a time: the name, link
 * and encryption checks come first and cover entries that are later skipped, then the entry is
 * opened, filtered by its lower-cased file name and copied in blocks. A refused or failing entry
 * returns at once, so files already written and the archive itself stay on disk.
 */
#include "kelto-ai/archive.hpp"

#include "kelto-ai/config.hpp"
#include "kelto-ai/file_sink.hpp"
#include "kelto-ai/zip_library.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/utf8.hpp"
#include "kelto-platform/windows_names.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kelto {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 8 * 1024;

bool is_shared_library(std::string_view name) {
#ifdef _WIN32
    return name.ends_with(".dll");
#else
    if (name.ends_with(".so")) return true;
    const auto at = name.find(".so.");
    if (at == std::string_view::npos) return false;
    // Only digits and dots may follow ".so.": "libx.so.1.2" leaves "1.2" and matches, while
    // "libx.so.1.txt" and a bare "libx.so." do not.
    const auto version = name.substr(at + 4);
    return !version.empty() && version.find_first_not_of("0123456789.") == std::string_view::npos;
#endif
}

// The last component of a stored name, split at "/" and "\"; empty for a folder entry.
std::string_view stored_file_name(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Why the entry's name is refused, if it is. The rules hold on every system, so an archive is
// refused alike wherever it is opened.
std::optional<std::string_view> unsafe_name(std::string_view name) {
    if (name.starts_with('/') || name.starts_with('\\')) return "an absolute name";
    if (name.size() >= 2 && name[1] == ':') return "an absolute name";
    std::size_t start = 0;
    // The bound includes size() because a trailing separator leaves an empty last part: "bin/" is
    // read as "bin", then as "" at position 4, and start becomes 5 and ends the loop. Empty parts
    // pass.
    while (start <= name.size()) {
        auto end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // Windows drops trailing dots and spaces, so "... " names the parent as ".." does.
        const auto kept = part.find_last_not_of(". ");
        if (part != "." && !part.empty() && kept == std::string_view::npos) return "a \"..\" component";
        // A drive ("C:evil.dll" replaces the folder it is joined to) or an alternate data stream.
        if (part.find(':') != std::string_view::npos) return "a \":\" in a name";
        // Windows opens these devices whatever the folder or extension ("bin/nul.dll" is the device).
        if (is_windows_reserved_name(part)) return "a reserved device name";
        start = end + 1;
    }
    return std::nullopt;
}

// Whether the joined path is a file directly inside the folder, checked on the final path so
// that no name can have slipped past the rules above.
bool is_directly_inside(const fs::path& path, const fs::path& folder) {
    fs::path base = folder.lexically_normal();
    // "out/" has an empty filename after normalizing and would never equal the parent of
    // "out/x.so", so it is cut to "out" first.
    if (base.filename().empty()) base = base.parent_path();  // a trailing separator
    const fs::path normal = path.lexically_normal();
    return !normal.filename().empty() && normal.parent_path() == base;
}

// Discard closes the archive without writing anything back, which suits one opened read-only.
struct ArchiveCloser {
    const ZipApi* zip;
    void operator()(zip_t* archive) const { zip->discard(archive); }
};
struct EntryCloser {
    const ZipApi* zip;
    void operator()(zip_file_t* file) const { zip->file_close(file); }
};

}  // namespace

bool is_server_file(std::string_view lower_file_name) {
#ifdef _WIN32
    return lower_file_name == "llama-server.exe";
#else
    return lower_file_name == "llama-server";
#endif
}

bool is_runtime_file(std::string_view lower_file_name) {
    return is_server_file(lower_file_name) || is_shared_library(lower_file_name);
}

Result<fs::path> extract_runtime_zip(const fs::path& archive_path, const fs::path& dest) {
    const ZipApi& zip = *KELTO_TRY(zip_api());
#ifdef _WIN32
    std::FILE* file = ::_wfopen(archive_path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(archive_path.c_str(), "rb");
#endif
    if (!file) return fail(Error::from_errno(errno));
    zip_error_t open_error;
    zip.error_init(&open_error);
    // From offset 0 with length -1 the source covers the whole file. Once created it owns the FILE
    // and closes it when freed, so fclose is called by hand only when creation fails.
    zip_source_t* source = zip.source_filep_create(file, 0, -1, &open_error);
    if (!source) {
        std::fclose(file);
        // The message belongs to open_error, so it is copied before error_fini releases it.
        const std::string text = zip.error_strerror(&open_error);
        zip.error_fini(&open_error);
        return fail(text);
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip.open_from_source(source, ZIP_RDONLY, &open_error), ArchiveCloser{&zip});
    if (!archive) {
        // The archive takes over the source only when opening succeeds; on failure it must still
        // be freed here, which also closes the file.
        zip.source_free(source);
        const std::string text = zip.error_strerror(&open_error);
        zip.error_fini(&open_error);
        return fail(text);
    }
    zip.error_fini(&open_error);

    std::optional<fs::path> server;
    const zip_int64_t count = zip.get_num_entries(archive.get(), 0);
    std::string block(kBlock, '\0');
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip.stat_init(&stat);
        if (zip.stat_index(archive.get(), index, 0, &stat) != 0) return fail(zip.archive_strerror(archive.get()));
        const std::string name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
        if (const auto why = unsafe_name(name)) return fail(fmt::format("refused archive entry {}: {}", name, *why));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the upper 16 bits hold the file mode. A link with mode 0120777
        // masks to 0120000 and is refused; a regular file with 0100755 masks to 0100000 and goes
        // on.
        if (zip.file_get_external_attributes(archive.get(), index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000)
            return fail(fmt::format("refused archive entry {}: a link", name));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return fail(fmt::format("refused archive entry {}: encrypted", name));

        // Opened before the skips below, so an entry that libzip cannot open ends the extraction
        // even if its file would not be wanted.
        std::unique_ptr<zip_file_t, EntryCloser> entry(zip.fopen_index(archive.get(), index, 0), EntryCloser{&zip});
        if (!entry) return fail(zip.archive_strerror(archive.get()));

        if (name.ends_with('/') || name.ends_with('\\')) continue;
        const auto file_name = stored_file_name(name);
        if (file_name.empty() || file_name == "..") continue;
        const std::string lower = ascii_lowercase(file_name);
        if (!is_runtime_file(lower)) continue;

        // The folders in the stored name are dropped but its letter case is kept:
        // "build/bin/libx.so" becomes "libx.so" in dest. Two entries with the same file name
        // therefore share one target, and the later one replaces the earlier.
        const fs::path out_path = dest / path_from_utf8(file_name);
        if (!is_directly_inside(out_path, dest))
            return fail(fmt::format("refused archive entry {}: outside the runtime folder", name));
        // A running server cannot be written over on Linux; a new file under the old name can.
        std::error_code ignored;
        fs::remove(out_path, ignored);
        auto out = KELTO_TRY(FileSink::open(out_path, FileSink::Mode::Truncate));
        for (;;) {
            const zip_int64_t n = zip.file_read(entry.get(), block.data(), block.size());
            if (n < 0) return fail(zip.file_strerror(entry.get()));
            if (n == 0) break;
            KELTO_CHECK(out.write(std::string_view(block.data(), static_cast<std::size_t>(n))));
        }
        // Closed with a check, so an error that shows up only at closing is not taken for a
        // complete file.
        KELTO_CHECK(out.close());
        if (is_server_file(lower)) {
#ifndef _WIN32
            if (::chmod(out_path.c_str(), 0755) != 0) return fail(Error::from_errno(errno));
#endif
            // With several matching entries the last one is the path returned.
            server = out_path;
        }
    }
    // Closed before the removal because Windows does not delete a file that is still open this
    // way. A failed removal is ignored, and the archive goes even when no server was found in it.
    archive.reset();
    std::error_code ignored;
    fs::remove(archive_path, ignored);
    if (!server) return fail(fmt::format("{} was not found inside archive", llama_server_file_name()));
    return *server;
}

}  // namespace kelto
