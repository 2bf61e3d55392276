#pragma once
// The workspace file index in one piece: every path back to back in one buffer, so that building
// it costs no allocation per file and freeing it takes microseconds, whatever its length.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct WorkspaceFile;

class WorkspaceFileList {
public:
    // `root_names` are the display names of the workspace folders, in order; with two or more,
    // each display text starts with its folder's name and "/".
    explicit WorkspaceFileList(std::vector<std::string> root_names = {});

    // Adds a file by its walked path (see walked_path.hpp), whose part below its folder starts at
    // `relative_offset`.
    void add(std::size_t folder, std::string_view walked_path, std::size_t relative_offset);
    // Room for `files` more files of `bytes` bytes of paths in all, when the caller knows.
    void reserve(std::size_t files, std::size_t bytes);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The walked path text, the part below the folder, and the display text: the relative path
    // with "/", valid UTF-8, prefixed by the folder's name when there are several folders.
    std::string_view walked(std::size_t i) const { return {paths_.data() + entries_[i].path_begin, entries_[i].path_size}; }
    std::string_view relative(std::size_t i) const { return walked(i).substr(entries_[i].relative_offset); }
    std::string_view display(std::size_t i) const {
        const Entry& entry = entries_[i];
        return {(entry.display_in_paths ? paths_ : displays_).data() + entry.display_begin, entry.display_size};
    }
    const std::string& root_name(std::size_t i) const { return root_names_[entries_[i].folder]; }
    // The display text's `text_byte_set` (fuzzy_matcher.hpp), kept apart so that ranking can rule
    // most entries out from this array alone.
    std::uint64_t display_bytes(std::size_t i) const { return display_bytes_[i]; }

    // The entry as a record with path objects, for the few that are shown.
    WorkspaceFile file(std::size_t i) const;

private:
    struct Entry {
        std::size_t path_begin;
        std::size_t display_begin;
        std::uint32_t path_size;
        std::uint32_t relative_offset;
        std::uint32_t display_size;
        std::uint32_t folder : 31;
        // Most display texts are the relative path itself, which is then not stored twice.
        std::uint32_t display_in_paths : 1;
    };

    std::vector<std::string> root_names_;
    std::string paths_;
    std::string displays_;  // the display texts that differ from their relative path
    std::vector<Entry> entries_;
    std::vector<std::uint64_t> display_bytes_;
};

}  // namespace kelto
