#pragma once
// Windows helpers shared by the process runner, the pseudo terminal and detached starts.
#ifdef _WIN32

#include "kelto-platform/error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kelto::win {

Error last_error();

// A kernel handle closed when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    ~Handle() { reset(); }

    HANDLE get() const { return h_; }
    bool open() const { return h_ != nullptr; }
    void reset() {
        if (h_) ::CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

// Texts may be WTF-8 (paths from path_to_utf8), so an unpaired surrogate survives.
std::wstring widen(std::string_view text);

// Quotes one argument so that the C runtime's command-line parser hands it back unchanged.
void append_quoted(std::wstring& line, const std::wstring& arg);

// The command line of `program` (a full path) and its arguments, each quoted; an empty argument
// still counts, as a pair of double quotes.
std::wstring command_line(const std::wstring& program, const std::vector<std::string>& args);

// A process attribute list of one attribute, for STARTUPINFOEXW; deleted with this.
class AttributeList {
public:
    static Result<AttributeList> one(DWORD_PTR attribute, void* value, SIZE_T size);
    AttributeList(AttributeList&& other) noexcept : storage_(std::move(other.storage_)) {}
    AttributeList& operator=(AttributeList&&) = delete;
    ~AttributeList() {
        if (!storage_.empty()) ::DeleteProcThreadAttributeList(get());
    }

    LPPROC_THREAD_ATTRIBUTE_LIST get() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    AttributeList() = default;
    std::vector<char> storage_;  // empty once moved from, or while not initialised
};

// The program's full path from the folders of "PATH" (".exe" added to a name without extension);
// a name with a separator is used as is. The current folder is never tried.
std::optional<std::wstring> find_program(const std::string& program);

// The inherited environment with the extra variables added or replaced, as a sorted block.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& extra);

}  // namespace kelto::win

#endif
