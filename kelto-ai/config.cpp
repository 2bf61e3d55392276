/*
 * Works out where the AI files and the managed server live, and finds a free loopback port. The
 * paths derive from an AiPlaces value, which from_system fills from the running process or a
 * caller fills by hand; the path functions only join names and create no folders. A place that
 * cannot be found stays an empty optional, which changes the folder used or drops candidates.
 */
#include "kelto-ai/config.hpp"

#include "kelto-platform/known_folders.hpp"
#include "kelto-platform/search_path.hpp"

#include <system_error>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kelto {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> running_exe_dir() {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD len = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A result equal to the buffer size means the path was cut short, so it is treated as not
    // found, like 0.
    if (len == 0 || len >= buffer.size()) return std::nullopt;
    buffer.resize(len);
    const fs::path exe(buffer);
#else
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
#endif
    if (!exe.has_parent_path()) return std::nullopt;
    return exe.parent_path();
}

}  // namespace

AiPlaces AiPlaces::from_system() {
    AiPlaces places;
    places.local_app_data = local_app_data_dir();
    places.exe_dir = running_exe_dir();
    places.search_path = search_path_variable();
    return places;
}

fs::path ai_data_dir(const AiPlaces& places) {
    return places.local_app_data ? *places.local_app_data / "Kelto" : fs::path(".") / "Kelto";
}
fs::path models_dir(const AiPlaces& places) { return ai_data_dir(places) / "models"; }
fs::path runtime_dir(const AiPlaces& places) { return ai_data_dir(places) / "runtime"; }

std::string_view llama_server_file_name() {
#ifdef _WIN32
    return "llama-server.exe";
#else
    return "llama-server";
#endif
}

bool is_existing_file(const fs::path& path) {
    // The error_code overload keeps an unreadable path from throwing; it simply yields false.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<fs::path> find_llama_server(const AiPlaces& places) {
    const fs::path name(llama_server_file_name());
    std::vector<fs::path> candidates;
    if (places.exe_dir) {
        candidates.push_back(*places.exe_dir / "runtime" / name);
        candidates.push_back(*places.exe_dir / name);
    }
    // Tried last, so a server lying beside the program wins over the one in the data folder.
    candidates.push_back(runtime_dir(places) / name);
    for (const auto& candidate : candidates)
        if (is_existing_file(candidate)) return candidate;
    return std::nullopt;
}

std::optional<std::uint16_t> pick_free_port() {
#ifdef _WIN32
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::nullopt;
    const SOCKET sock = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    std::optional<std::uint16_t> port;
    if (sock != INVALID_SOCKET) {
        // The zeroed port asks the system to choose one, and getsockname reads the choice back.
        // The socket is closed before returning, so nothing reserves the port and another program
        // may take it first.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof addr;
        if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::closesocket(sock);
    }
    ::WSACleanup();
    return port;
#else
    // Close-on-exec keeps a child process started meanwhile from inheriting the socket and holding
    // the port.
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return std::nullopt;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    std::optional<std::uint16_t> port;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(sock);
    return port;
#endif
}

}  // namespace kelto
