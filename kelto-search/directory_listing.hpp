#pragma once
// One listing of one folder, in the order the operating system returns its entries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

// An entry's own type: links are never followed, so a link to a folder is a `Symlink`.
enum class EntryType : std::uint8_t { Directory, File, Symlink, Other };

class DirectoryListing {
public:
    struct Entry {
        std::uint32_t name_offset;
        std::uint32_t name_size;
        EntryType type;
    };

    // Lists `dir`, without "." and ".."; false when it cannot be opened. A failure part-way keeps
    // the entries read so far. An entry whose type the listing leaves open is looked up on its
    // own, without following links.
    bool read(const std::string& dir);

    const std::vector<Entry>& entries() const { return entries_; }
    std::string_view name(const Entry& entry) const { return {names_.data() + entry.name_offset, entry.name_size}; }

private:
    // "." and "..", which a listing leaves out.
    static bool is_self_or_parent(std::string_view name) { return name == "." || name == ".."; }
    void add(std::string_view name, EntryType type);

    std::string names_;
    std::vector<Entry> entries_;
};

}  // namespace kelto
