// A bench-only command-line face of the search core, so that it can be timed as a whole process
// beside the command-line tools people compare it with (see compare_rg.sh and compare_fzf.sh).
//   search_driver list FOLDER                    every indexed file, one path a line
//   search_driver search FOLDER QUERY [-i] [MAX] the hits, "path:line:preview", at most MAX
//   search_driver rank QUERY < PATHS             every matching path, best first
// Each frees what it built before it exits, as the app must.

#include "kelto-search/content_search.hpp"
#include "kelto-search/file_index.hpp"
#include "kelto-search/fuzzy_rank.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// Standard output through one large buffer: the tools compared write in large blocks too.
class Output {
public:
    ~Output() { flush(); }
    void line(std::string_view a, std::string_view b = {}) {
        if (buffer_.size() > (1 << 16)) flush();
        buffer_.append(a).append(b) += '\n';
    }
    void flush() {
        for (std::size_t at = 0; at < buffer_.size();) {
            const ssize_t n = ::write(1, buffer_.data() + at, buffer_.size() - at);
            if (n <= 0) std::exit(1);
            at += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

private:
    std::string buffer_;
};

int list(const char* folder) {
    const std::vector<kelto::WorkspaceFolder> folders = {{"tree", folder}};
    auto files = kelto::index_workspace_files(folders, false, unlimited);
    Output out;
    for (std::size_t i = 0; i < files.size(); ++i) out.line(files.walked(i));
    files = kelto::WorkspaceFileList();
    return 0;
}

int search(const char* folder, std::string_view query, bool ignore_case, std::size_t max) {
    const std::vector<kelto::WorkspaceFolder> folders = {{"tree", folder}};
    auto hits = kelto::search_in_workspace(folders, query, !ignore_case, false, max);
    Output out;
    for (const auto& hit : hits) out.line(hit.path.native(), ":" + std::to_string(hit.line) + ":" + hit.preview);
    hits = {};
    return 0;
}

std::string read_standard_input() {
    std::string text;
    struct stat info{};
    if (::fstat(0, &info) == 0 && S_ISREG(info.st_mode)) text.reserve(static_cast<std::size_t>(info.st_size));
    char block[1 << 16];
    for (ssize_t n; (n = ::read(0, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
    return text;
}

int rank(std::string_view query) {
    const std::string input = read_standard_input();
    kelto::WorkspaceFileList files({"root"});
    files.reserve(static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1, input.size());
    for (std::size_t at = 0; at < input.size();) {
        std::size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        files.add(0, std::string_view(input).substr(at, end - at), 0);
        at = end + 1;
    }
    const auto ranked = kelto::fuzzy_rank_file_list(files, query, unlimited);
    Output out;
    for (const auto& match : ranked) out.line(files.display(match.index));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "list") return list(argv[2]);
    if (args.size() >= 3 && args[0] == "search") {
        bool ignore_case = false;
        std::size_t max = unlimited;
        for (std::size_t i = 3; i < args.size(); ++i) {
            if (args[i] == "-i") ignore_case = true;
            else max = std::strtoull(argv[i + 1], nullptr, 10);
        }
        return search(argv[2], args[2], ignore_case, max);
    }
    if (args.size() == 2 && args[0] == "rank") return rank(args[1]);
    std::fputs("usage: search_driver list FOLDER | search FOLDER QUERY [-i] [MAX] | rank QUERY < PATHS\n", stderr);
    return 2;
}
