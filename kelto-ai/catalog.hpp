#pragma once
// The fixed catalog of the GGUF models the managed server can run.

#include <cstdint>
#include <span>
#include <string_view>

namespace kelto {

struct CatalogModel {
    std::string_view id;     // the `ai_model` setting's value for this model
    std::string_view label;  // display name
    std::string_view file;   // the GGUF file's name in the models folder
    std::string_view url;    // path of the file on the model hub
    std::uint64_t size_mb;   // download size
    std::uint64_t ram_mb;    // memory the model needs
};

// The two rows, the default first.
std::span<const CatalogModel> model_catalog();

// The row whose id or file equals the name exactly; the first row when none does.
const CatalogModel& find_catalog_model(std::string_view name);

}  // namespace kelto
