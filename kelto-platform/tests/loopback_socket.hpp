#pragma once
// The few socket calls the tests' own servers make, alike on POSIX and on Windows (Winsock).

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kelto::testing {

#ifdef _WIN32
using Socket = SOCKET;
inline constexpr int kShutBoth = SD_BOTH;
inline constexpr int kSendFlags = 0;

// A TCP socket that no child process inherits.
inline Socket open_tcp_socket() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
    return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}
inline Socket accept_socket(Socket listener) { return ::accept(listener, nullptr, nullptr); }
inline bool is_open(Socket socket) { return socket != INVALID_SOCKET; }
inline void close_socket(Socket socket) { ::closesocket(socket); }
#else
using Socket = int;
inline constexpr int kShutBoth = SHUT_RDWR;
inline constexpr int kSendFlags = MSG_NOSIGNAL;

inline Socket open_tcp_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
inline Socket accept_socket(Socket listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
inline bool is_open(Socket socket) { return socket >= 0; }
inline void close_socket(Socket socket) { ::close(socket); }
#endif

// A loopback address with the given port (0: any free one).
inline sockaddr_in loopback_address(unsigned short port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
}

}  // namespace kelto::testing
