/*
 * Keeps the models in a constant table and looks them up by exact comparison; the span and
 * references handed out point into static storage, so they stay valid for the whole run.
 */
#include "kelto-ai/catalog.hpp"

namespace kelto {
namespace {

// Order matters: an unknown name falls back to the first row.
constexpr CatalogModel kCatalog[] = {
    {"qwen2.5-coder:1.5b", "Qwen2.5-Coder 1.5B (Q4_K_M \u00B7 Ultra Light)", "Qwen2.5-Coder-1.5B-Instruct-Q4_K_M.gguf",
     "/Qwen/Qwen2.5-Coder-1.5B-Instruct-GGUF/resolve/main/qwen2.5-coder-1.5b-instruct-q4_k_m.gguf", 986, 1500},
    {"qwen2.5-coder:3b", "Qwen2.5-Coder 3B (Q4_K_M \u00B7 Higher Accuracy)", "Qwen2.5-Coder-3B-Instruct-Q4_K_M.gguf",
     "/Qwen/Qwen2.5-Coder-3B-Instruct-GGUF/resolve/main/qwen2.5-coder-3b-instruct-q4_k_m.gguf", 1930, 3200},
};

}  // namespace

std::span<const CatalogModel> model_catalog() { return kCatalog; }

const CatalogModel& find_catalog_model(std::string_view name) {
    for (const auto& model : kCatalog)
        if (model.id == name || model.file == name) return model;
    return kCatalog[0];
}

}  // namespace kelto
