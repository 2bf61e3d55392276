#pragma once
// Which processes still run, read from /proc: for the tests that check that children are ended.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelto::testing {

// Gone, or a zombie waiting to be reaped: no longer running either way.
inline bool process_ended(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    return line.substr(line.rfind(')') + 2, 1) == "Z";
}

// The running processes whose command line holds `text`.
inline std::vector<long> running_processes_mentioning(std::string_view text) {
    std::vector<long> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (args.find(text) != std::string::npos && !process_ended(std::stol(name))) found.push_back(std::stol(name));
    }
    return found;
}

// Waits, with a generous limit, until `ended()`; an ended process may take a moment to be reaped.
template <class Condition>
bool eventually_true(Condition ended) {
    for (int i = 0; i < 1000 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ended();
}

}  // namespace kelto::testing
