/*
 * Builds an archive with libzip, then edits the finished file's bytes for marks that are set by
 * hand. make_zip is the entry point: it adds every ZipEntry, closes the archive, and then runs
 * patch_headers for entries that ask for it. That order matters, because zip_close writes the file
 * which patch_headers reads back.
 */
#pragma once
// Builds zip archives for the tests, including the odd entries a real archive may carry.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelto::testing {

struct ZipEntry {
    // A trailing slash makes a directory entry, for which content and deflate are not used.
    std::string name;
    std::string content;
    bool deflate = true;
    bool symlink = false;
    // Marked as encrypted / stored with an unsupported method by patching its headers.
    bool encrypted_flag = false;
    bool unsupported_method = false;
};

inline void patch_headers(const std::filesystem::path& path, const ZipEntry& entry) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    const auto put16 = [&](std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    };
    const auto get16 = [&](std::size_t at) {
        // Through unsigned char, bytes from 0x80 up are not sign-extended: 0x80 0x00 reads as 128.
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    // Local headers: name at 30, flags at 6, method at 8. Central headers: name at 46, flags at 8, method at 10.
    for (const auto& [signature, name_at, flags_at, method_at] :
         {std::tuple<std::string, std::size_t, std::size_t, std::size_t>{std::string("PK\x03\x04", 4), 30, 6, 8},
          std::tuple<std::string, std::size_t, std::size_t, std::size_t>{std::string("PK\x01\x02", 4), 46, 8, 10}}) {
        for (auto at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
            const std::size_t name_len = get16(at + (name_at == 30 ? 26 : 28));
            // Skips other entries' headers, and signature bytes that turn up by chance inside
            // compressed data.
            if (bytes.compare(at + name_at, name_len, entry.name) != 0 || name_len != entry.name.size()) continue;
            // Sets bit 0 and keeps the other flags; the content itself stays unencrypted.
            if (entry.encrypted_flag) put16(at + flags_at, get16(at + flags_at) | 1);
            if (entry.unsupported_method) put16(at + method_at, 98);  // PPMd
        }
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void make_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& entry : entries) {
        zip_int64_t index = 0;
        if (entry.name.ends_with('/')) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The final 0 leaves the buffer owned by the entry. libzip reads it during zip_close,
            // so entries must live until then.
            zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        // The Unix mode sits in the upper 16 bits: 0120777 (link, rwx for everyone) becomes
        // 0xA1FF0000.
        if (entry.symlink)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    zip_close(archive);
    for (const auto& entry : entries)
        if (entry.encrypted_flag || entry.unsupported_method) patch_headers(path, entry);
}

}  // namespace kelto::testing
