#include "kelto-platform/thread_name.hpp"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/prctl.h>
#endif

namespace kelto {

#ifdef _WIN32
void set_current_thread_name(const std::string& name) {
    // Looked up at run time: older SDK headers do not declare it, and Windows before 10 lacks it.
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const auto set = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (!set) return;
    std::wstring wide;
    for (const char c : name) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    set(::GetCurrentThread(), wide.c_str());
}
#else
void set_current_thread_name(const std::string& name) { ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0); }
#endif

}  // namespace kelto
