#ifdef _WIN32
#include "kelto-platform/detached_process.hpp"
#include "kelto-platform/windows_support.hpp"

#include <system_error>

namespace kelto {

Status start_detached(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& working_dir) {
    const std::optional<std::wstring> path = win::find_program(program);
    if (!path) return fail(Error::from_error_code(std::error_code(ERROR_FILE_NOT_FOUND, std::system_category())));
    std::wstring line = win::command_line(*path, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const std::wstring cwd = working_dir.wstring();
    // No creation flags: a console program gets a console window of its own, as it should here.
    if (!::CreateProcessW(path->c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &startup, &info))
        return fail(win::last_error());
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return {};
}

}  // namespace kelto
#endif
