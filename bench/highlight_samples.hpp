#pragma once
// Texts for the highlighting benchmarks: ordinary source code of each language the editor colours,
// English prose, and Markdown, repeated with changing names up to a size.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelto::bench {

struct SampleKind {
    std::string_view name;      // shown in the benchmark's name
    std::string_view language;  // the editor's language id
};

// One per language with a grammar, then prose saved as Rust.
const std::vector<SampleKind>& sample_kinds();

// About `size` bytes of the kind's text, ending at a line end.
std::string make_sample(std::string_view name, std::size_t size);

}  // namespace kelto::bench
